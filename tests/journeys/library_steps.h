#pragma once

// The library's steps that several journeys take: files to import, the way back to the library,
// IMPORT FILE through the picker, a sketch's row, opening it and sending it to Vindle.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

class QQuickItem;

namespace sorv::test {

class JourneyApp;

// Files of the journeys' tone (440 Hz, 3 s) made with ffmpeg in `folder`, one per suffix
// ("wav", "mp3", "flac"), named "<base>-<suffix>.<suffix>". Their paths; empty when ffmpeg failed.
QStringList makeToneFiles(const QString& folder, const QString& base, const QStringList& suffixes);

// The app's library, from wherever it is (a first launch opens a new sketch).
void goToLibrary(JourneyApp& app);

// A first launch of `app` → the library → the tone as "riff-wav.wav" (made in `folder`) imported
// through the picker: `id` is the new sketch's.
void launchWithAnImportedRiff(JourneyApp& app, const QString& folder, QUuid& id);

// A tab of the library by its place: 0 the sketches, 1 the family, 2 the folders.
void showTab(JourneyApp& app, int tab);

// From the library: FOLDERS → IMPORT FILE → the picker shown `folder` → every file in it picked
// (a click, then Ctrl+click for the others) → IMPORT; waits until they are all in the store and
// goes back to the list of sketches. `whileShown` runs once the picker shows the folder's files.
void importThroughThePicker(JourneyApp& app, const QString& folder, int files,
                            const std::function<void()>& whileShown = {});

// The stored sketch named `name` (null when there is none).
QUuid sketchNamed(JourneyApp& app, const QString& name);

// The library's row of sketch `id` (nullptr when none shows).
QQuickItem* rowOf(JourneyApp& app, const QUuid& id);

// Opens sketch `id` from its library row and waits until its tape is loaded.
void openFromLibrary(JourneyApp& app, const QUuid& id);

// The row's menu → its "Send to Vindle" item (nullptr, with a failure, when there is none).
QQuickItem* sendItemOf(JourneyApp& app, const QUuid& id);

// Send to Vindle → the share sheet over the copy (nullptr, with a failure, when none came).
QQuickItem* sendFromTheRow(JourneyApp& app, const QUuid& id);

// The same, then the sheet closed: the copy's path (empty when no sheet came).
QString sendAndClose(JourneyApp& app, const QUuid& id);

} // namespace sorv::test
