#pragma once

// The outside addresses the help pages point at. The project has no pages of its own for them, so
// each is a user setting, empty (no link shown) unless set; a value that is not an absolute
// http(s) address counts as unset. Any thread.

#include <QUrl>

class QSettings;

namespace sorv {

struct HelpLinks {
    static constexpr const char* kCommunityKey = "sorv.link.community";
    static constexpr const char* kFeedKey = "sorv.link.feed";
    static constexpr const char* kHashtagKey = "sorv.link.hashtag";
    static constexpr const char* kReleasePageKey = "sorv.link.macBuild";
    // The release whose notes link to `releasePage`.
    static constexpr const char* kReleasePageVersion = "1.2.1";

    QUrl community; // the family's chat-server invite
    QUrl feed; // the drops' feed page
    QUrl hashtag; // the social network's page of the family's tag
    QUrl releasePage; // the page of the 1.2.1 release
    QString settingsFile; // where they are set

    static HelpLinks fromSettings(const QSettings& settings);
};

} // namespace sorv
