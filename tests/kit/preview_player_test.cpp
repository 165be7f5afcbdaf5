// The list preview's states: a refused start leaves it idle, progress at 24 Hz, the end.

#include "kit/preview_player.h"
#include "manual_kit_scheduler.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct FakeOutput final : PreviewOutput {
    const double* clock;
    double length;
    double started;
    double position() const override { return std::min(*clock - started, length); }
    double duration() const override { return length; }
    bool finished() const override { return *clock - started >= length; }
};

struct Preview : ::testing::Test {
    test::ManualKitScheduler clock;
    double now = 0;
    bool refuse = false;
    QXPreviewPlayer player{[this](const QUrl&) -> std::unique_ptr<PreviewOutput> {
                               if (refuse)
                                   return nullptr;
                               auto o = std::make_unique<FakeOutput>();
                               o->clock = &now;
                               o->length = 2.0;
                               o->started = now;
                               return o;
                           },
                           clock};
    void advance(double s)
    {
        for (int i = 0; i < int(s * 24 + 0.5); ++i) {
            now += 1.0 / 24;
            clock.advance(1.0 / 24);
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(Preview, RefusedStartLeavesItIdle)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    ASSERT_TRUE(player.play(a, QUrl::fromLocalFile("/a.wav")));
    advance(0.5);
    EXPECT_GT(player.progress(), 0);
    refuse = true;
    EXPECT_FALSE(player.play(b, QUrl::fromLocalFile("/b.wav")));
    EXPECT_TRUE(player.playingID().isNull());
    EXPECT_EQ(player.progress(), 0);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Preview, ProgressAndEnd)
{
    const QUuid a = QUuid::createUuid();
    player.play(a, QUrl::fromLocalFile("/a.wav"));
    EXPECT_EQ(player.playingID(), a);
    advance(1.0);
    EXPECT_NEAR(player.progress(), 0.5, 1e-9);
    advance(1.0);
    // The end stops the player after the tick that saw it.
    EXPECT_TRUE(player.playingID().isNull());
    EXPECT_EQ(player.progress(), 0);
}

TEST_F(Preview, StopWhileIdlePublishesIdleAgain)
{
    QSignalSpy ids(&player, &QXPreviewPlayer::playingIDChanged);
    QSignalSpy progress(&player, &QXPreviewPlayer::progressChanged);
    player.stop();
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_TRUE(player.playingID().isNull());
}

} // namespace
