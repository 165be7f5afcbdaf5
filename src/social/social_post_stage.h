#pragma once

#include <QString>
#include <QUrl>

namespace sorv {

// The stage of the one post of the app. `busyElsewhere` is only ever reported by
// SocialPoster::stageFor, never stored.
struct SocialPostStage {
    enum class Case { idle, rendering, uploading, busyElsewhere, failed };

    Case kind = Case::idle;
    QString message; // failed only

    static SocialPostStage idle() { return {Case::idle, {}}; }
    static SocialPostStage rendering() { return {Case::rendering, {}}; }
    static SocialPostStage uploading() { return {Case::uploading, {}}; }
    static SocialPostStage busyElsewhere() { return {Case::busyElsewhere, {}}; }
    static SocialPostStage failed(QString message) { return {Case::failed, std::move(message)}; }

    bool isBusy() const { return kind == Case::rendering || kind == Case::uploading; }

    friend bool operator==(const SocialPostStage& a, const SocialPostStage& b)
    {
        return a.kind == b.kind && (a.kind != Case::failed || a.message == b.message);
    }
};

// The short notice about the last post's end.
struct SocialPostNotice {
    enum class Case { posted, failed };

    Case kind = Case::posted;
    QUrl url; // posted: the link to open
    QString message; // failed: the user text
    bool signIn = false; // failed: signing in again is the cure

    static SocialPostNotice posted(QUrl url) { return {Case::posted, std::move(url), {}, false}; }
    static SocialPostNotice failed(QString message, bool signIn)
    {
        return {Case::failed, {}, std::move(message), signIn};
    }

    friend bool operator==(const SocialPostNotice& a, const SocialPostNotice& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Case::posted ? a.url == b.url : a.message == b.message && a.signIn == b.signIn;
    }
};

} // namespace sorv
