/*
 * Drives QXTrainingStore over an ini file in a temporary folder and a scheduler advanced by hand,
 * so that saving and the tab's timeout can be tested without the user's settings or real waiting.
 * Marking a step records it as done and unseen together with the application's version, shows a
 * tab for it and schedules the hiding of that tab. A second store built over the same settings
 * plays the part of a restart.
 */
#include "onboarding/qx_training_store.h"
#include "onboarding/training_tracks.h"

#include "support/manual_scheduler.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>

using namespace sorv;
using namespace std::chrono_literals;

namespace {

class TrainingTest : public ::testing::Test {
protected:
    // The version is process-wide and is stamped on each discovery, so it is set again before
    // every case; one case below empties it.
    void SetUp() override { QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0")); }

    // Each call gives a new store over the same settings and scheduler, so a second store sees
    // what the first one saved.
    std::unique_ptr<QXTrainingStore> makeStore()
    {
        return std::make_unique<QXTrainingStore>(trainingTracks(), defaults, scheduler);
    }

    // Declared before the settings because their file name is built from its path; destruction
    // runs the other way, so the settings go before the folder does.
    test::TempDir dir;
    QSettings defaults{dir.path() + "/defaults.ini", QSettings::IniFormat};
    test::ManualScheduler scheduler;
};

} // namespace

TEST_F(TrainingTest, FreshInstall)
{
    auto store = makeStore();
    EXPECT_TRUE(store->done().isEmpty());
    EXPECT_TRUE(store->unseen().isEmpty());
    EXPECT_TRUE(store->foundIn().empty());
    // The pair is steps found and steps in total. Given a list of steps, it counts within that
    // list only, here the 3 steps of the second track.
    EXPECT_EQ(store->foundSteps(), std::make_pair(0, 8));
    EXPECT_EQ(store->foundSteps(trainingTracks()[1].steps), std::make_pair(0, 3));
}

TEST_F(TrainingTest, MarkingIsIdempotentAndPersists)
{
    auto store = makeStore();
    QSignalSpy done(store.get(), &QXTrainingStore::doneChanged);
    QSignalSpy tab(store.get(), &QXTrainingStore::tabChanged);

    store->mark("zoom-in");
    store->mark("zoom-in");
    // An id that no track contains is ignored: it adds no signal, no scheduled hide and no
    // progress.
    store->mark("no-such-step");
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(scheduler.pending(), 1u);
    EXPECT_EQ(store->foundVersion("zoom-in"), QStringLiteral("1.3.0"));
    EXPECT_EQ(store->foundVersion("first-note"), std::nullopt);
    EXPECT_EQ(store->foundSteps(), std::make_pair(1, 8));
    ASSERT_TRUE(store->tab());
    EXPECT_EQ(store->tab()->title, QStringLiteral("ctrl+wheel or pinch into the detail"));

    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->done(), QSet<QString>{"zoom-in"});
    EXPECT_EQ(reloaded->unseen(), QSet<QString>{"zoom-in"});
    EXPECT_EQ(reloaded->foundVersion("zoom-in"), QStringLiteral("1.3.0"));
    // Progress survives the reload, but the tab does not: it announces a discovery made in this
    // store's lifetime.
    EXPECT_FALSE(reloaded->tab());
}

TEST_F(TrainingTest, TabHidesFourAndAHalfSecondsAfterTheLatestDiscovery)
{
    auto store = makeStore();
    store->mark("first-note");
    // On the test's clock the first hide is due at 4.5 s. The second mark comes at 2 s and moves
    // it to 6.5 s, so the tab still shows at 4.5 s and 6.499 s and is gone at 6.5 s.
    scheduler.advance(2s);
    store->mark("let-it-loop"); // replaces the tab and starts a fresh 4.5 s
    ASSERT_TRUE(store->tab());
    EXPECT_EQ(store->tab()->id, QStringLiteral("let-it-loop"));
    scheduler.advance(2500ms); // 4.5 s after the first mark: the first hide was cancelled
    ASSERT_TRUE(store->tab());
    scheduler.advance(1999ms);
    ASSERT_TRUE(store->tab());
    scheduler.advance(1ms);
    EXPECT_FALSE(store->tab());
    EXPECT_EQ(scheduler.pending(), 0u);

    store->mark("move-mid-take");
    store.reset(); // a store that goes away takes its hide with it
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(TrainingTest, MarkAllSeenWritesOnlyWhenSomethingWasUnseen)
{
    auto store = makeStore();
    store->mark("first-drop");
    store->markAllSeen();
    EXPECT_TRUE(store->unseen().isEmpty());
    EXPECT_TRUE(defaults.value(QXTrainingStore::kUnseenKey).toStringList().isEmpty());

    // Something else wrote the key since: a no-op call must leave it alone.
    defaults.setValue(QXTrainingStore::kUnseenKey, QStringList{"marker"});
    store->markAllSeen();
    // A call that saved its empty unseen set regardless would have erased the planted "marker".
    EXPECT_EQ(defaults.value(QXTrainingStore::kUnseenKey).toStringList(), QStringList{"marker"});
}

TEST_F(TrainingTest, DamagedStoredProgress)
{
    // Each row plants raw settings and gives what the store makes of them. Unseen ids are kept
    // only if they are also done, so "first-note" is dropped in the first row. One value that is
    // not a string discards the whole found-in map, giving 0 entries rather than 1, and a plain
    // string is read as a list of one id.
    const struct {
        const char* what;
        QVariant done, unseen, foundIn;
        QSet<QString> expectDone, expectUnseen;
        std::size_t expectFound;
    } cases[] = {
        {"unseen but never found",
         QStringList{"zoom-in"},
         QStringList{"zoom-in", "first-note"},
         QVariantMap{{"zoom-in", "1.2.0"}},
         {"zoom-in"},
         {"zoom-in"},
         1},
        {"found-in with a number",
         QStringList{"zoom-in", "first-note"},
         QStringList{},
         QVariantMap{{"zoom-in", "1.2.0"}, {"first-note", 3}},
         {"zoom-in", "first-note"},
         {},
         0},
        {"found-in not a map", QStringList{"zoom-in"}, QStringList{}, QString("1.2.0"), {"zoom-in"}, {}, 0},
        {"one stored id", QString("zoom-in"), QString("zoom-in"), QVariant(), {"zoom-in"}, {"zoom-in"}, 0},
    };
    for (const auto& c : cases) {
        defaults.clear();
        defaults.setValue(QXTrainingStore::kDoneKey, c.done);
        defaults.setValue(QXTrainingStore::kUnseenKey, c.unseen);
        // An invalid QVariant stands for a key that is absent, so nothing is written for it.
        if (c.foundIn.isValid())
            defaults.setValue(QXTrainingStore::kFoundKey, c.foundIn);
        // Writes the planted values out before a second QSettings object is opened on the same
        // file and handed to the store.
        defaults.sync();
        QSettings reread(defaults.fileName(), QSettings::IniFormat);
        QXTrainingStore store(trainingTracks(), reread, scheduler);
        EXPECT_EQ(store.done(), c.expectDone) << c.what;
        EXPECT_EQ(store.unseen(), c.expectUnseen) << c.what;
        EXPECT_EQ(store.foundIn().size(), c.expectFound) << c.what;
    }
    // A done step without a found-in entry reports the legacy version: none in the app.
    QXTrainingStore store(trainingTracks(), defaults, scheduler);
    // The settings still hold the table's last row, in which "zoom-in" is done but has no found-in
    // entry.
    EXPECT_EQ(store.foundVersion("zoom-in"), std::nullopt);
    QXTrainingStore legacy(trainingTracks(), defaults, scheduler, QStringLiteral("1.0"));
    EXPECT_EQ(legacy.foundVersion("zoom-in"), QStringLiteral("1.0"));
}

TEST_F(TrainingTest, AppVersionFallsBackToQuestionMark)
{
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(QXTraining::appVersion(), QStringLiteral("?"));
    auto store = makeStore();
    store->mark("first-note");
    EXPECT_EQ(store->foundVersion("first-note"), QStringLiteral("?"));
}
