// The library's state and row actions on a real store in a temporary folder: the first
// appearance, the start-recording request, opening, previewing, renaming, sending and deleting.

#include "library_fixture.h"

#include "platform/files/json_coding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Counts the places where the event name follows two spaces in captured log text, so the same word
// elsewhere with a single space before it doesn't count. It is a prefix match: a longer event name
// that starts the same way counts too. An event that never occurs gives 0.
int eventCount(const std::string& log, const std::string& event)
{
    int n = 0;
    for (std::size_t at = log.find("  " + event); at != std::string::npos; at = log.find("  " + event, at + 1))
        ++n;
    return n;
}

// Replaces a folder by a plain file, so writes into it fail.
void blockFolder(const QString& folder)
{
    // The folder has to go first, because a file can't be created under a name that a directory
    // holds. A failed assertion here leaves only this helper; the calling test records the failure
    // and carries on.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(writeFile(folder, "in the way"));
}

} // namespace

TEST(LibraryFirstAppearance, ReopensOnceAndOnlyWithoutARequest)
{
    enum class Stored { none, notAUuid, deleted, older };
    // newSketch and armedSketch both expect a freshly made sketch. They differ in whether the
    // request holds an arm for it afterwards.
    enum class Opens { newSketch, newest, older, armedSketch };
    struct Case {
        const char* what;
        int sketches;
        Stored stored;
        bool pending;
        Opens opens;
    };
    const Case cases[] = {
        {"empty store", 0, Stored::none, false, Opens::newSketch},
        {"nothing stored", 2, Stored::none, false, Opens::newest},
        {"stored text is no id", 2, Stored::notAUuid, false, Opens::newest},
        {"stored sketch deleted", 2, Stored::deleted, false, Opens::newest},
        {"stored sketch exists", 2, Stored::older, false, Opens::older},
        {"request pending", 2, Stored::older, true, Opens::armedSketch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A rig for each case gives it its own folder, settings file and request, so no stored id
        // or arm carries over from the case before.
        LibraryRig rig;
        std::vector<SorvRecording> made;
        // Ages fall as i grows: with two sketches, s0 is 200 seconds old and s1 is 100. So front()
        // is the older one and back() the newest.
        for (int i = 0; i < c.sketches; ++i)
            made.push_back(rig.add(QString("s%1").arg(i), 100.0 * (c.sketches - i)));
        // made.back() is the newest.
        if (c.stored == Stored::notAUuid)
            rig.defaults.setValue(LibraryController::kLastOpenedKey, "not an id");
        if (c.stored == Stored::deleted)
            rig.defaults.setValue(LibraryController::kLastOpenedKey, uuidText(QUuid::createUuid()));
        // The stored id names the older sketch on purpose. If it named the newest, reopening it
        // would look the same as the fallback for a missing or unusable id.
        if (c.stored == Stored::older)
            rig.defaults.setValue(LibraryController::kLastOpenedKey, uuidText(made.front().id));
        if (c.pending)
            rig.request.setPending(true);
        LibraryController& library = rig.open();

        // Capture starts after open(), so the count below covers appear() alone: a pending request
        // has to be consumed there, exactly once, and not already at construction.
        testing::internal::CaptureStdout();
        library.appear();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(eventCount(log, "intent.consume"), c.pending ? 1 : 0);

        const QUuid opened = library.selected();
        ASSERT_FALSE(opened.isNull());
        switch (c.opens) {
        case Opens::newest:
            EXPECT_EQ(opened, made.back().id);
            break;
        case Opens::older:
            EXPECT_EQ(opened, made.front().id);
            break;
        case Opens::newSketch:
        case Opens::armedSketch: {
            const SorvRecording* r = rig.store->find(opened);
            ASSERT_NE(r, nullptr);
            // One more sketch than the case started with: 1 for the empty store, 3 for the pending
            // request over two stored sketches. The fields checked next are the defaults of a new,
            // unnamed, empty sketch.
            EXPECT_EQ(rig.store->recordings().size(), std::size_t(c.sketches + 1));
            EXPECT_EQ(r->sampleRate, 44100.0);
            EXPECT_EQ(r->channels, 1);
            EXPECT_EQ(r->lengthSamples, 0);
            EXPECT_EQ(r->vibe, SorvVibe::calm);
            EXPECT_EQ(r->name, QString());
            // The hold is read before consumeArm, because consuming uses the arm up. A sketch made
            // for an empty store must have neither a hold nor an arm.
            EXPECT_EQ(rig.request.holdFor().has_value(), c.opens == Opens::armedSketch);
            EXPECT_EQ(rig.request.consumeArm(opened), c.opens == Opens::armedSketch);
            break;
        }
        }
        // Whatever was opened becomes the stored id, which also replaces text that was no id and
        // the id of a deleted sketch.
        EXPECT_EQ(rig.defaults.value(LibraryController::kLastOpenedKey).toString(), uuidText(opened));

        // Back on the list, later appearances reopen nothing.
        library.closeRecording();
        // The stored id is valid by now, so an empty selection shows that reopening is tied to the
        // first appearance and not to what the settings hold.
        library.appear();
        EXPECT_TRUE(library.selected().isNull());
    }
}

TEST(LibraryFirstAppearance, BeforeTheListIsInOnlyARequestOrTheUserOpensASketch)
{
    enum class Meanwhile { nothing, request, newSketch };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
    };
    const Case cases[] = {
        {"nothing: the last sketch reopens once the list is in", Meanwhile::nothing},
        {"a start-recording request: its armed sketch, and no other", Meanwhile::request},
        {"a new sketch the user made: it stays open", Meanwhile::newSketch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryRig rig;
        const SorvRecording older = rig.add("older", 200), newer = rig.add("newer", 100);
        rig.defaults.setValue(LibraryController::kLastOpenedKey, uuidText(older.id));
        // The two sketches must be on disk before this, since the new store knows them only by
        // loading the folder. The old library is dropped along with the old store, so open() has
        // to come after.
        rig.reopenStore(SorvStore::Loading::inBackground);
        if (c.meanwhile == Meanwhile::request)
            rig.request.setPending(true);
        LibraryController& library = rig.open();
        // The spy is attached before the event loop runs, so the single loadedChanged that arrives
        // during waitForList is counted.
        QSignalSpy loaded(&library, &LibraryController::loadedChanged);
        library.appear();
        EXPECT_FALSE(library.isLoaded());
        if (c.meanwhile == Meanwhile::newSketch)
            library.createRecording(false);
        const QUuid openedEarly = library.selected();
        // Nothing is made up for a list that only looks empty.
        EXPECT_EQ(rig.store->recordings().size(), c.meanwhile == Meanwhile::nothing ? 0u : 1u);
        EXPECT_EQ(openedEarly.isNull(), c.meanwhile == Meanwhile::nothing);

        ASSERT_TRUE(rig.waitForList());
        EXPECT_TRUE(library.isLoaded());
        EXPECT_EQ(loaded.count(), 1);
        // Loading merges with what was made early: two sketches from disk, plus the new one in the
        // cases that made one, gives 3.
        EXPECT_EQ(library.count(), c.meanwhile == Meanwhile::nothing ? 2 : 3);
        // With nothing open, the finished load reopens the stored older sketch, not the newest.
        // With a sketch already open, the load must leave the selection alone.
        if (c.meanwhile == Meanwhile::nothing)
            EXPECT_EQ(library.selected(), older.id);
        else
            EXPECT_EQ(library.selected(), openedEarly);
        // Only the request arms its sketch. One made with createRecording(false) opens without a
        // hold.
        EXPECT_EQ(rig.request.holdFor().has_value(), c.meanwhile == Meanwhile::request);
        EXPECT_NE(rig.store->find(newer.id), nullptr);
    }
}

TEST(LibraryRecordIntent, ClosesEverythingAndOpensOneArmedSketch)
{
    LibraryRig rig;
    const SorvRecording a = rig.add("a", 10, 4410), b = rig.add("b");
    LibraryController& library = rig.open();
    // This uses up the first appearance and returns to the list, so whatever opens later comes
    // from the calls below.
    library.appear();
    library.closeRecording();
    library.playPreview(a.id);
    library.beginRename(b.id);
    library.setShowHelp(true);
    library.setShowFolderPicker(true);
    library.setShowFileImporter(true);
    // Opening a sketch this way leaves the preview running, as the assertions below confirm, so
    // the request meets an open sketch, a playing preview, a rename and three sheets all at once.
    library.openPulledOutSketch(a.id);
    ASSERT_EQ(library.selected(), a.id);
    ASSERT_FALSE(library.preview()->nowPlaying().isNull());

    testing::internal::CaptureStdout();
    // The library reacts to the request itself; no appear() is needed while it is already on
    // screen.
    rig.request.startRecording();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(eventCount(log, "intent.consume"), 1);
    EXPECT_FALSE(rig.request.pending());
    EXPECT_TRUE(library.renaming().isNull());
    EXPECT_FALSE(library.showHelp() || library.showFolderPicker() || library.showFileImporter());
    EXPECT_TRUE(library.exportShareUrls().isEmpty());
    EXPECT_TRUE(library.preview()->nowPlaying().isNull());
    // A new sketch replaced the open one, armed once.
    const QUuid armed = library.selected();
    EXPECT_NE(armed, a.id);
    EXPECT_EQ(rig.request.holdFor(), armed);
    // The arm works once: the first consumeArm for the sketch returns true and the second false,
    // so one request can't start two recordings.
    EXPECT_TRUE(rig.request.consumeArm(armed));
    EXPECT_FALSE(rig.request.consumeArm(armed));
    // Nothing is pending any more: another appearance consumes nothing.
    testing::internal::CaptureStdout();
    library.appear();
    EXPECT_EQ(eventCount(testing::internal::GetCapturedStdout(), "intent.consume"), 0);
}

TEST(LibraryRows, OpenDeleteAndPreview)
{
    LibraryRig rig;
    // One sketch is unnamed for the log check further down, and both have a length above zero.
    const SorvRecording a = rig.add("", 10, 4410), b = rig.add("bee", 5, 4410);
    LibraryController& library = rig.open();
    ASSERT_EQ(library.count(), 2);

    // Preview: the WAV render's URL; a second tap stops; another row switches.
    library.playPreview(a.id);
    EXPECT_EQ(rig.previews.opened.back(), QUrl::fromLocalFile(rig.store->wavPath(a)));
    EXPECT_EQ(library.preview()->nowPlaying(), a.id);
    // Half a second is 12 ticks at 24 a second (0.5 * 24 + 0.5, cut to 12). A playhead at 0.25
    // therefore means a preview two seconds long. The row that isn't playing gives an invalid
    // value rather than 0.
    rig.play(0.5);
    EXPECT_NEAR(library.playheadFrac(a.id).toDouble(), 0.25, 1e-9);
    EXPECT_FALSE(library.playheadFrac(b.id).isValid());
    library.playPreview(b.id);
    EXPECT_EQ(library.preview()->nowPlaying(), b.id);
    library.playPreview(b.id);
    EXPECT_TRUE(library.preview()->nowPlaying().isNull());
    // One for each tap so far: starting a, switching to b, stopping b.
    EXPECT_EQ(rig.haptics, 3);

    // Opening a card stops the preview first and logs the card; an unnamed one logs no name.
    library.playPreview(b.id);
    testing::internal::CaptureStdout();
    library.openRecording(a.id);
    const std::string log = testing::internal::GetCapturedStdout();
    // The log carries only the first eight characters of the id, and the empty name leaves nothing
    // between "name=" and the next field.
    EXPECT_NE(
        log.find("library.cardTap  id=" + uuidText(a.id).left(8).toStdString() + " name= layers=0 lenSamples=4410"),
        std::string::npos)
        << log;
    EXPECT_TRUE(library.preview()->nowPlaying().isNull());
    EXPECT_EQ(library.selected(), a.id);
    EXPECT_TRUE(library.isBusy());
    library.closeRecording();

    // Deleting the sketch that previews stops the preview, then removes it.
    library.playPreview(b.id);
    library.deleteRecording(b.id);
    EXPECT_TRUE(library.preview()->nowPlaying().isNull());
    EXPECT_EQ(rig.store->find(b.id), nullptr);
    // Deleting removes the sketch's folder from disk as well as its entry in the store.
    EXPECT_FALSE(QFileInfo::exists(rig.store->folder(b.id)));
    EXPECT_EQ(library.count(), 1);
}

TEST(LibraryRows, SendCopiesTheRenderOrLogsItMissing)
{
    LibraryRig rig;
    const SorvRecording none = rig.add("nothing", 10, 0);
    const SorvRecording missing = rig.add("missing", 5, 4410);
    const SorvRecording there = rig.add("a/b:c", 1, 4410);
    ASSERT_TRUE(writeFile(rig.store->wavPath(there), "RIFF fake render"));
    LibraryController& library = rig.open();
    // canSend goes by the sketch having any length, not by the render being on disk: the sketch
    // with 4410 samples and no file can still be sent, and fails only during the send.
    EXPECT_FALSE(library.canSend(none.id));
    EXPECT_TRUE(library.canSend(missing.id));

    testing::internal::CaptureStdout();
    library.sendToVindle(missing.id);
    // waitForSends waits for the file work, and settle then runs the event loop so that the
    // outcome reaches the library. The log and the share state are read only after both.
    library.waitForSends();
    settle();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("export.wav.missing  id=" + uuidText(missing.id).left(8).toStdString()), std::string::npos);
    EXPECT_TRUE(library.exportShareUrls().isEmpty());

    // Twice: the copy is replaced and the sheet presented again.
    QSignalSpy shares(&library, &LibraryController::exportShareChanged);
    // The slash and the colon in "a/b:c" can't stay in a file name, so each becomes a dash.
    const QString copy = rig.docs.path() + "/Sorv/Exports/a-b-c.wav";
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        library.sendToVindle(there.id);
        library.waitForSends();
        settle();
        log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("export.wav.done  a-b-c.wav"), std::string::npos) << log;
        ASSERT_EQ(library.exportShareUrls(), QList<QUrl>{QUrl::fromLocalFile(copy)});
        EXPECT_EQ(readFile(copy), QByteArray("RIFF fake render"));
        library.dismissShare();
    }
    // Two changes a round, one when the sheet is presented and one when it is dismissed: 2 * 2 =
    // 4.
    EXPECT_EQ(shares.count(), 4);
}

// Without Vindle the sheet still offers the copy, and says why Vindle didn't take it.
TEST(LibraryRows, SendWithoutVindleSaysWhy)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        LibraryRig rig;
        const SorvRecording there = rig.add("riff", 1, 4410);
        ASSERT_TRUE(writeFile(rig.store->wavPath(there), "RIFF fake render"));
        // The library asks through a callback that reads this member, so the answer has to be set
        // before the send.
        rig.vindleInstalled = installed;
        LibraryController& library = rig.open();
        library.sendToVindle(there.id);
        library.waitForSends();
        settle();
        ASSERT_EQ(library.exportShareUrls().size(), 1);
        EXPECT_EQ(library.exportShareNote(),
                  installed ? "" : "Vindle isn't installed: save the WAV, or open it with another app.");
        library.dismissShare();
        // Dismissing clears the note together with the sheet, so it can't turn up on a later
        // share.
        EXPECT_EQ(library.exportShareNote(), "");
    }
}

TEST(LibraryRename, TrimsSavesAndShowsAFailure)
{
    LibraryRig rig;
    const SorvRecording a = rig.add("old name", 0, 4410);
    LibraryController& library = rig.open();
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Spaces, tabs and newlines go from both ends. A name of nothing but spaces is stored as
    // empty, which leaves the sketch unnamed. The last case leaves "kept" in the store, and the
    // checks after the loop rely on it.
    for (const Case& c : {Case{"  new name \n", "new name"}, Case{"   ", ""}, Case{"\tkept\t", "kept"}}) {
        library.beginRename(a.id);
        EXPECT_EQ(library.renaming(), a.id);
        EXPECT_TRUE(library.isBusy());
        library.setEditedName(c.typed);
        library.commitRename();
        EXPECT_TRUE(library.renaming().isNull());
        EXPECT_EQ(rig.store->find(a.id)->name, QString(c.stored));
    }
    EXPECT_TRUE(rig.store->find(a.id)->displayName().startsWith("kept"));

    // Cancel saves nothing; reopening starts from the stored name.
    library.beginRename(a.id);
    library.setEditedName("typed, then cancelled");
    library.cancelRename();
    EXPECT_EQ(rig.store->find(a.id)->name, QString("kept"));
    library.beginRename(a.id);
    EXPECT_EQ(library.editedName(), QString("kept"));

    // A name that can't be written keeps the sheet up with the reason.
    blockFolder(rig.store->folder(a.id));
    library.setEditedName("lost?");
    library.commitRename();
    EXPECT_EQ(library.renaming(), a.id);
    EXPECT_TRUE(library.renameError().startsWith("NOT SAVED"));
    // Cancelling is the way out of a failed rename, and it clears the reason too.
    library.cancelRename();
    EXPECT_TRUE(library.renameError().isEmpty());
}

// A rename made anywhere (the rename sheet, or the store from the recording screen's title)
// takes the sketch's Exports copy under its old name away; the next send copies under the new one.
TEST(LibraryRename, TheOldNamesExportsCopyGoes)
{
    LibraryRig rig;
    SorvRecording a = rig.add("riff", 1, 4410);
    ASSERT_TRUE(writeFile(rig.store->wavPath(a), "RIFF fake render"));
    LibraryController& library = rig.open();
    const QString exports = rig.docs.path() + "/Sorv/Exports/";
    library.sendToVindle(a.id);
    // No settle here: the test looks only at files, and the copy is on disk once waitForSends
    // returns.
    library.waitForSends();
    ASSERT_TRUE(QFileInfo::exists(exports + "riff.wav"));

    library.beginRename(a.id);
    library.setEditedName("evening");
    library.commitRename();
    // Removing the old copy is waited for in the same way as a send.
    library.waitForSends();
    EXPECT_FALSE(QFileInfo::exists(exports + "riff.wav")) << "renamed in the sheet";

    // The path is asked for again with the renamed record and the render written anew, so the test
    // doesn't depend on what a rename does to the render.
    ASSERT_TRUE(writeFile(rig.store->wavPath(*rig.store->find(a.id)), "RIFF fake render"));
    library.sendToVindle(a.id);
    library.waitForSends();
    ASSERT_TRUE(QFileInfo::exists(exports + "evening.wav"));
    // The local copy still has the name from before the first rename, so it is refreshed before
    // the store saves it. Saving directly bypasses the library's rename calls, so the library has
    // to notice the change through the store.
    a = *rig.store->find(a.id);
    a.name = "night";
    ASSERT_TRUE(rig.store->save(a));
    library.waitForSends();
    EXPECT_FALSE(QFileInfo::exists(exports + "evening.wav")) << "renamed elsewhere";
}

TEST(LibraryCreate, AFailedSaveStillOpensAndIsShown)
{
    LibraryRig rig;
    LibraryController& library = rig.open();
    // Blocking the whole store root after opening makes just the new sketch's save fail. The id
    // still comes back and is selected, so the user can go on working in it.
    blockFolder(rig.store->storeRoot());
    const QUuid id = library.createRecording(false);
    EXPECT_EQ(library.selected(), id);
    EXPECT_TRUE(library.statusError().startsWith("NEW SKETCH NOT SAVED"));
    // Changing the tab clears the line.
    library.setTab(LibraryController::foldersTab);
    EXPECT_TRUE(library.statusError().isEmpty());
}

TEST(LibraryPullouts, OpenSavedRetryAndBusy)
{
    LibraryRig rig;
    const SorvRecording a = rig.add("a"), b = rig.add("b");
    LibraryController& library = rig.open();
    QSignalSpy busy(&library, &LibraryController::busyChanged);

    library.exitSaved(a.id, "0:04");
    ASSERT_TRUE(library.notices()->showing());
    library.openSavedSketch(a.id);
    EXPECT_FALSE(library.notices()->showing());
    EXPECT_EQ(library.selected(), a.id);
    // The spy has been listening since before the notice, so the one change is the sketch opening;
    // showing and clearing the notice doesn't alter busy.
    EXPECT_EQ(busy.count(), 1);
    // The one already open stays; another replaces it.
    QSignalSpy selected(&library, &LibraryController::selectedChanged);
    library.openPulledOutSketch(a.id);
    EXPECT_EQ(selected.count(), 0);
    library.openPulledOutSketch(b.id);
    EXPECT_EQ(library.selected(), b.id);
    // An id the store doesn't know is ignored, and the open sketch stays selected.
    library.openPulledOutSketch(QUuid::createUuid());
    EXPECT_EQ(library.selected(), b.id);

    // Retrying a take whose sketch is gone shows nothing.
    library.closeRecording();
    library.retrySave(QUuid::createUuid());
    EXPECT_FALSE(library.notices()->showing());
}
