// The training sheet's catch-up in virtual time: what shows checked at once, the timing of the
// highlights and checks, what a closed sheet and a user scroll change, and stored states that
// must not hold the catch-up back.

#include "screens/help/training_reveal.h"

#include "help_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Each test is its own HelpFixture, with a fresh settings file and a virtual clock, and uses
// settings, training and scheduler as its own members. The order is the same throughout: write the
// settings, call open() directly or through found(), then make the TrainingReveal over the stores
// this built.
struct Reveal : ::testing::Test, test::HelpFixture {
    // Found earlier and not yet shown.
    void found(QStringList done, QStringList unseen)
    {
        settings->setValue(QXTrainingStore::kDoneKey, done);
        settings->setValue(QXTrainingStore::kUnseenKey, unseen);
        // Each done step gets the same version, so foundVersion() has an answer for it.
        QVariantMap foundIn;
        for (const QString& id : done)
            foundIn.insert(id, "1.2.0");
        settings->setValue(QXTrainingStore::kFoundKey, foundIn);
        open();
    }
    // Looks at what was saved and not at the store's own state: sync() writes out pending changes,
    // and a second QSettings on the same file reads the key. The result is sorted because the
    // stored order is not part of what the tests check.
    QStringList storedUnseen()
    {
        settings->sync();
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        QStringList ids = reread.value(QXTrainingStore::kUnseenKey).toStringList();
        ids.sort();
        return ids;
    }
    // Works on its own copy, for comparisons where the order of the steps does not matter.
    static QStringList sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }
};

TEST_F(Reveal, NothingFoundYet)
{
    open();
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    EXPECT_EQ(reveal.counter(), "0 / 8");
    EXPECT_EQ(reveal.trackCounter(0), "0/5");
    EXPECT_EQ(reveal.trackCounter(1), "0/3");
    EXPECT_TRUE(reveal.checked().isEmpty());
    // With no step to catch up on, start() leaves nothing on the scheduler and writes nothing to
    // the settings.
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_FALSE(settings->contains(QXTrainingStore::kUnseenKey));
}

TEST_F(Reveal, TheCounterFollowsTheServicesItIsGiven)
{
    // As QML makes it: first without services, which arrive by a binding.
    open();
    TrainingReveal reveal;
    EXPECT_EQ(reveal.counter(), "0 / 0");
    // Attached after construction, so it counts only the change that setServices() brings.
    QSignalSpy counter(&reveal, &TrainingReveal::counterChanged);
    reveal.setServices(svc());
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(reveal.counter(), "0 / 8");
}

TEST_F(Reveal, SeenStepsShowCheckedAtOnce)
{
    found({"first-note", "midi-hands"}, {});
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    EXPECT_EQ(sorted(reveal.checked()), QStringList({"first-note", "midi-hands"}));
    EXPECT_EQ(reveal.counter(), "2 / 8");
    // One step of each track is done: first-note counts in the first track of five, midi-hands in
    // the second of three.
    EXPECT_EQ(reveal.trackCounter(0), "1/5");
    EXPECT_EQ(reveal.trackCounter(1), "1/3");
    EXPECT_EQ(reveal.foundVersion("first-note"), "1.2.0");
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(Reveal, TwoFreshStepsTimeline)
{
    found({"first-note", "zoom-in", "change-vibe"}, {"first-note", "zoom-in"});
    TrainingReveal reveal(*training, scheduler);
    QSignalSpy scrolls(&reveal, &TrainingReveal::scrollRequested);
    reveal.start();
    // Found earlier and seen: at once.
    EXPECT_EQ(reveal.checked(), QStringList{"change-vibe"});

    // The times follow from three gaps: 0.42 s to the first highlight, 0.30 s from a highlight to
    // its check, and 0.56 s from a check to the next highlight or the end. So 0.42 + 0.30 = 0.72,
    // + 0.56 = 1.28, + 0.30 = 1.58, + 0.56 = 2.14. Rows such as 0.41 and 0.42 sit on either side
    // of a change to pin its moment.
    const struct {
        // Seconds since start(). The rows must be in rising order, as the clock moves by the
        // difference between them.
        double at;
        // Empty when no row is highlighted.
        const char* focus;
        QStringList checked;
        // Scroll requests so far, not since the row before.
        int scrolls;
        // Whether the store has no unseen steps left. That turns true once, at the very end, and
        // not step by step.
        bool seen;
    } timeline[] = {
        {0.41, "", {"change-vibe"}, 0, false},
        {0.42, "first-note", {"change-vibe"}, 1, false},
        {0.71, "first-note", {"change-vibe"}, 1, false},
        {0.72, "first-note", {"change-vibe", "first-note"}, 1, false},
        {1.28, "zoom-in", {"change-vibe", "first-note"}, 2, false},
        {1.58, "zoom-in", {"change-vibe", "first-note", "zoom-in"}, 2, false},
        {2.13, "zoom-in", {"change-vibe", "first-note", "zoom-in"}, 2, false},
        {2.14, "", {"change-vibe", "first-note", "zoom-in"}, 2, true},
    };
    double now = 0;
    for (const auto& t : timeline) {
        SCOPED_TRACE(t.at);
        // advance() rounds to whole nanoseconds, so the small errors of these subtractions do not
        // add up and 0.42 is met exactly.
        advance(t.at - now);
        now = t.at;
        EXPECT_EQ(reveal.focus(), QString::fromLatin1(t.focus));
        EXPECT_EQ(sorted(reveal.checked()), sorted(t.checked));
        EXPECT_EQ(scrolls.count(), t.scrolls);
        EXPECT_EQ(training->unseen().isEmpty(), t.seen);
    }
    EXPECT_EQ(scrolls.at(0).at(0).toString(), "first-note");
    EXPECT_TRUE(storedUnseen().isEmpty());
}

TEST_F(Reveal, ClosedBetweenChecksLeavesThemUnseenAndReplays)
{
    found({"first-note", "zoom-in"}, {"first-note", "zoom-in"});
    // One moment from each stage: before the first highlight, after the first check, during the
    // second highlight, and with both checked but before the end at 2.14 s.
    for (double closeAt : {0.2, 0.8, 1.5, 2.0}) {
        SCOPED_TRACE(closeAt);
        {
            TrainingReveal reveal(*training, scheduler);
            reveal.start();
            advance(closeAt);
        } // the sheet closes: its reveal goes with it
        // Runs well past 2.14 s: a step still scheduled by the closed reveal would have marked the
        // two seen by now.
        advance(5);
        EXPECT_EQ(sorted(QStringList(training->unseen().begin(), training->unseen().end())),
                  QStringList({"first-note", "zoom-in"}));
        EXPECT_EQ(storedUnseen(), QStringList({"first-note", "zoom-in"}));
    }
    // The next opening animates both again and, left to finish, marks them seen.
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    EXPECT_TRUE(reveal.checked().isEmpty());
    advance(0.72);
    EXPECT_EQ(reveal.checked(), QStringList{"first-note"});
    // 0.72 + 1.42 = 2.14 s, the moment the catch-up ends and the steps count as seen.
    advance(1.42);
    EXPECT_TRUE(training->unseen().isEmpty());
}

TEST_F(Reveal, StopEndsTheCatchUpInPlace)
{
    found({"first-note"}, {"first-note"});
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    // Between the highlight at 0.42 s and the check at 0.72 s, so the stop leaves a row
    // highlighted but unchecked.
    advance(0.5);
    reveal.stop();
    advance(5);
    EXPECT_EQ(reveal.focus(), "first-note");
    EXPECT_TRUE(reveal.checked().isEmpty());
    EXPECT_FALSE(training->unseen().isEmpty());
    reveal.start(); // once per presentation
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(Reveal, UserScrollStopsOnlyTheAutomaticScrolling)
{
    found({"first-note", "zoom-in"}, {"first-note", "zoom-in"});
    TrainingReveal reveal(*training, scheduler);
    QSignalSpy scrolls(&reveal, &TrainingReveal::scrollRequested);
    reveal.start();
    advance(0.5);
    EXPECT_EQ(scrolls.count(), 1);
    reveal.userScroll();
    EXPECT_TRUE(reveal.userScrolled());
    advance(0.8); // 1.3 s: the second highlight, without a scroll
    EXPECT_EQ(reveal.focus(), "zoom-in");
    EXPECT_EQ(scrolls.count(), 1);
    // At 2.3 s the catch-up is over: without scrolling it still checks both steps and marks them
    // seen.
    advance(1.0);
    EXPECT_EQ(reveal.checked().size(), 2);
    EXPECT_TRUE(training->unseen().isEmpty());
}

TEST_F(Reveal, FoundVersionOnlyWhenKnown)
{
    settings->setValue(QXTrainingStore::kDoneKey, QStringList{"first-note", "zoom-in"});
    // Only one of the two done steps has a version on record; the other must give an empty text,
    // not a made-up one.
    settings->setValue(QXTrainingStore::kFoundKey, QVariantMap{{"first-note", "1.1.0"}});
    open();
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    EXPECT_EQ(reveal.foundVersion("first-note"), "1.1.0");
    EXPECT_EQ(reveal.foundVersion("zoom-in"), "");
    EXPECT_EQ(reveal.foundVersion("let-it-loop"), ""); // not done
}

TEST_F(Reveal, StoredStatesThatMustNotHoldItBack)
{
    // An unseen id that was never found, and a found one that names no step any more.
    const struct {
        QStringList done;
        QStringList unseen;
        QStringList checked;
    } cases[] = {
        {{"zoom-in"}, {"first-note"}, {"zoom-in"}},
        {{"zoom-in", "retired-step"}, {"retired-step"}, {"zoom-in"}},
    };
    for (const auto& c : cases) {
        found(c.done, c.unseen);
        // The second opening starts from whatever the first left in the store, and has to end the
        // same way.
        for (int opening = 0; opening < 2; ++opening) {
            TrainingReveal reveal(*training, scheduler);
            reveal.start();
            advance(5);
            EXPECT_EQ(reveal.checked(), c.checked) << opening;
            EXPECT_TRUE(reveal.focus().isEmpty());
        }
    }
}

TEST_F(Reveal, StepsFoundWhileOpenWaitForTheNextOpening)
{
    found({"first-note"}, {"first-note"});
    TrainingReveal reveal(*training, scheduler);
    reveal.start();
    advance(0.5);
    training->mark("zoom-in");
    // With one fresh step the catch-up ends at 0.42 + 0.30 + 0.56 = 1.28 s, and the clock now
    // stands at 2.5 s.
    advance(2);
    // Not shown in this sheet, but marked seen with the rest when the catch-up completed.
    EXPECT_EQ(reveal.checked(), QStringList{"first-note"});
    EXPECT_TRUE(training->unseen().isEmpty());
    TrainingReveal next(*training, scheduler);
    next.start();
    // No time has passed since start(): the steps are no longer unseen, so both show checked at
    // once.
    EXPECT_EQ(sorted(next.checked()), QStringList({"first-note", "zoom-in"}));
}

} // namespace
