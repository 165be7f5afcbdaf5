#pragma once

// The recording screen's way to the share sheet, for the journeys that leave through it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QQuickItem;

namespace sorv::test {

class JourneyApp;

// The open sketch's share button → SHARE… : the share sheet over the sketch's audio. Returns the
// sheet (nullptr, with a failure, when it never showed).
QQuickItem* openAudioShareSheet(JourneyApp& app);

// The files the share sheet hands on.
QList<QUrl> sharedFiles(QQuickItem* sheet);

// The sheet's line under its actions (what went wrong, or what it did).
QString outcomeOf(QQuickItem* sheet);

// SAVE A COPY… of the sheet → its save dialog, which must start in `folder` proposing `name`
// and say Save → Save. The saved file's path once it is there (empty, with a failure, otherwise).
QString saveACopy(JourneyApp& app, QQuickItem* sheet, const QString& folder, const QString& name);

// The same onto a file already at `folder`/`name`: Save → the sheet asks and the file stays →
// KEEP IT (the sheet stays up; `whileKept` checks what it needs then) → Save → REPLACE → the copy
// is in its place and the sheet closes. The file's path (empty, with a failure, otherwise).
QString saveOverTheFileThere(JourneyApp& app, QQuickItem* sheet, const QString& folder, const QString& name,
                             const std::function<void()>& whileKept = {});

// What ffprobe finds in `file`: its streams' types ("audio", "video"), empty when it can't read it.
QStringList decodedStreams(const QString& file);

} // namespace sorv::test
