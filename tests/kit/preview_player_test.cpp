// The list preview's states in virtual time: toggling, replacing, a refused start, position and
// progress at 24 Hz, the end of a file, and an end noticed for one preview that must not stop the
// next.

#include "kit/fake_previews.h"
#include "kit/manual_kit_scheduler.h"
#include "preview/preview_player.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct Preview : ::testing::Test {
    ManualKitScheduler clock;
    FakePreviews files;
    PreviewPlayer player{files.starter(), clock};
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const QUrl url = QUrl::fromLocalFile("/sketch.wav");

    // Ticks without handling what they queue.
    void tick(double seconds)
    {
        for (int i = 0; i < int(seconds * 24 + 0.5); ++i) {
            files.now += PreviewPlayer::kTickSeconds;
            clock.advance(PreviewPlayer::kTickSeconds);
        }
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool idle() const
    {
        return player.nowPlaying().isNull() && player.currentTime() == 0 && player.duration() == 0 &&
               player.progress() == 0;
    }
};

} // namespace

TEST_F(Preview, ToggleStopsReplacesAndRefuses)
{
    std::vector<QUuid> published;
    QObject::connect(&player, &PreviewPlayer::nowPlayingChanged, [&] { published.push_back(player.nowPlaying()); });

    player.toggle(a, url);
    EXPECT_EQ(player.nowPlaying(), a);
    EXPECT_EQ(player.duration(), 2.0);
    tick(0.5);
    settle();
    EXPECT_NEAR(player.currentTime(), 0.5, 1e-9);
    EXPECT_NEAR(*player.playheadFraction(a), 0.25, 1e-9);
    EXPECT_NEAR(player.progress(), 0.25, 1e-9);

    // Another item: straight from a to b, from 0, with b's length.
    files.length = 3.0;
    player.toggle(b, url);
    EXPECT_EQ(published, (std::vector<QUuid>{a, b}));
    EXPECT_EQ(player.currentTime(), 0.0);
    EXPECT_EQ(player.duration(), 3.0);

    // The playing item again: idle, and the next start begins at 0.
    player.toggle(b, url);
    EXPECT_TRUE(idle());
    EXPECT_EQ(clock.pending(), 0u);

    // A file that can't be opened while another plays: idle, and play() says so.
    ASSERT_TRUE(player.play(a, url));
    files.refuse = true;
    EXPECT_FALSE(player.play(b, url));
    EXPECT_TRUE(idle());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Preview, TheEndStopsOnlyThePreviewThatEnded)
{
    // Plays to its end: idle one turn after the tick that saw it, progress at 1 until then.
    files.length = 1.9;
    player.toggle(a, url);
    tick(2.0);
    EXPECT_EQ(player.nowPlaying(), a);
    EXPECT_EQ(player.progress(), 1.0);
    settle();
    EXPECT_TRUE(idle());

    // The end of a is noticed, then b starts before that end is handled: b keeps playing.
    player.toggle(a, url);
    tick(2.0);
    player.toggle(b, url);
    settle();
    EXPECT_EQ(player.nowPlaying(), b);
    tick(1.0);
    settle();
    EXPECT_NEAR(player.currentTime(), 1.0, 1e-9);
}

TEST_F(Preview, StopWhileIdlePublishesIdleAgain)
{
    player.stop();
    QSignalSpy ids(&player, &PreviewPlayer::nowPlayingChanged);
    QSignalSpy times(&player, &PreviewPlayer::currentTimeChanged);
    QSignalSpy lengths(&player, &PreviewPlayer::durationChanged);
    player.stop();
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(times.count(), 1);
    EXPECT_EQ(lengths.count(), 1);
    EXPECT_TRUE(idle());
}

TEST_F(Preview, NoPlayheadWithoutALength)
{
    files.length = 0;
    player.toggle(a, url);
    EXPECT_EQ(player.nowPlaying(), a);
    EXPECT_FALSE(player.playheadFraction(a).has_value());
    EXPECT_FALSE(player.playheadFraction(b).has_value());
    tick(0.5);
    EXPECT_EQ(player.progress(), 0.0);
}
