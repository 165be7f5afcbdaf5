// The notice machine in virtual time, against a real take saver: how long a notice lasts, how a
// save in flight or a failed one changes that, and when a held import notice shows.

#include "library_fixture.h"

#include "../../store/store_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// A take save that waits until the test lets it write.
struct Gate {
    std::function<void()> release;
    TakeSaver::BeforeWrite step()
    {
        return [this](std::function<void()> ready) { release = std::move(ready); };
    }
};

struct Notices : ::testing::Test {
    LibraryRig rig;
    LibraryController& library = rig.open();
    LibraryNotices& notices = *library.notices();

    QString shown() const { return notices.showing() ? notices.kicker() + " " + notices.label() : QString(); }
    void advance(double seconds)
    {
        rig.clock.advance(seconds);
        settle();
    }
};

} // namespace

TEST_F(Notices, LastsFourAndAHalfSecondsFromTheNewestOne)
{
    const SorvRecording a = rig.add("a"), b = rig.add("b");
    library.exitSaved(a.id, "one");
    advance(2.0);
    library.exitSaved(b.id, "two");
    advance(4.49);
    EXPECT_EQ(shown(), "SAVED two"); // the first timer would have cleared it at 4.5
    advance(0.01);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(rig.clock.pending(), 0u);
}

TEST_F(Notices, WaitsForTheSaveInFlightAndGoesAtOnceWhenItFailed)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "save fails" : "save succeeds");
        const SorvRecording sketch = sketchWithTake(4800);
        ASSERT_TRUE(rig.store->save(sketch).ok());
        Gate gate;
        rig.store->takeSaver().save(filledTape(4800, 0.5f), sketch, gate.step());
        library.exitSaved(sketch.id, "0:01");
        advance(10.0);
        EXPECT_EQ(shown(), "SAVED 0:01");

        if (fails) {
            QDir(rig.store->folder(sketch.id)).removeRecursively();
            ASSERT_TRUE(writeFile(rig.store->folder(sketch.id), "in the way"));
        }
        gate.release();
        ASSERT_TRUE(rig.store->takeSaver().waitForSaves(60000));
        settle();
        if (fails) {
            EXPECT_EQ(shown(), "");
            EXPECT_EQ(rig.clock.pending(), 0u);
            rig.store->takeSaver().cancel(sketch.id);
            continue;
        }
        advance(4.4);
        EXPECT_EQ(shown(), "SAVED 0:01");
        advance(0.1);
        EXPECT_EQ(shown(), "");
    }
}

TEST_F(Notices, AnImportNoticeWaitsForAFreeListAndComesBackAfterASavedOne)
{
    const SorvRecording imported = rig.add("imported"), other = rig.add("other");

    // Held while a sketch is open; shown when the list is back.
    library.openRecording(other.id);
    notices.hold({imported.id, "imported", "IMPORTED"});
    EXPECT_EQ(shown(), "");
    library.closeRecording();
    EXPECT_EQ(shown(), "IMPORTED imported");

    // A SAVED notice displaces it; it returns with its own full time.
    advance(1.0);
    library.exitSaved(other.id, "0:02");
    EXPECT_EQ(shown(), "SAVED 0:02");
    ASSERT_TRUE(notices.pending());
    advance(4.5);
    EXPECT_EQ(shown(), "IMPORTED imported");
    advance(4.49);
    EXPECT_EQ(shown(), "IMPORTED imported");
    advance(0.01);
    EXPECT_EQ(shown(), "");
}

TEST_F(Notices, AHeldNoticeIsDroppedWhenItsSketchIsOpenedOrDeleted)
{
    const SorvRecording a = rig.add("a"), b = rig.add("b");
    library.setShowHelp(true);
    notices.hold({a.id, "a", "IMPORTED"});
    library.openPulledOutSketch(a.id);
    EXPECT_FALSE(notices.pending());

    library.closeRecording();
    notices.hold({b.id, "b", "IMPORTED"});
    EXPECT_TRUE(notices.pending()); // help still covers the list
    library.deleteRecording(b.id);
    library.setShowHelp(false);
    EXPECT_FALSE(notices.pending());
    EXPECT_EQ(shown(), "");
}

TEST_F(Notices, AHeldNoticeWaitsWhileATakeIsUnsaved)
{
    const SorvRecording imported = rig.add("imported");
    const SorvRecording sketch = sketchWithTake(480);
    ASSERT_TRUE(rig.store->save(sketch).ok());
    QDir(rig.store->folder(sketch.id)).removeRecursively();
    ASSERT_TRUE(writeFile(rig.store->folder(sketch.id), "in the way"));
    rig.store->takeSaver().save(filledTape(480, 0.5f), sketch);
    ASSERT_TRUE(rig.store->takeSaver().waitForSaves(60000));
    settle();
    ASSERT_FALSE(rig.store->takeSaver().unsaved().isEmpty());

    notices.hold({imported.id, "imported", "IMPORTED"});
    EXPECT_EQ(shown(), "");
    // The failed take is given up: the held notice follows.
    rig.store->takeSaver().cancel(sketch.id);
    settle();
    EXPECT_EQ(shown(), "IMPORTED imported");
}
