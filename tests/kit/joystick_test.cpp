// The XY pad's tap-versus-drag rule, its spring, clamping, outside values and tint.

#include "kit/joystick_model.h"
#include "manual_kit_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sorv;

namespace {

// An owner that stores what the pad edits, the way a bound property would, optionally
// refusing x beyond a limit.
struct Owner {
    float x = 0, y = 0;
    // The pad reports at most 1, so 10 refuses nothing until a test lowers it.
    float xLimit = 10;
    void attach(JoystickModel& pad)
    {
        // Writes back within the signal, so by the time edited returns the pad already has the
        // values the owner kept, limited or not.
        QObject::connect(&pad, &JoystickModel::edited, [this, &pad](float nx, float ny) {
            x = std::min(nx, xLimit);
            y = ny;
            pad.setX(x);
            pad.setY(y);
        });
    }
};

struct Pad : ::testing::Test {
    test::ManualKitScheduler clock;
    JoystickModel pad;
    Owner owner;
    void SetUp() override
    {
        pad.setScheduler(&clock);
        pad.setRingSize(140);
        pad.setThumbSize(30); // default radius 55
        owner.attach(pad);
    }
    // Each move is the whole distance from where the touch began, not a step from the previous
    // move: {20, 0} then {30, 0} ends 30 along.
    void touch(std::initializer_list<QPointF> moves)
    {
        for (QPointF m : moves)
            pad.dragChanged(m);
        pad.dragEnded();
    }
};

TEST_F(Pad, TapSpringsBackAndDragStays)
{
    struct Case {
        QPointF move;
        bool springs;
    };
    // The tap limit is 4 on each axis, inclusive: {4, -4} is still a tap though its length is
    // about 5.7, while 4.01 on one axis makes a drag.
    const Case cases[] = {
        {{0, 0}, true}, {{4, -4}, true}, {{-4, 4}, true}, {{4.01, 0}, false}, {{0, -4.01}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("move %1,%2").arg(c.move.x()).arg(c.move.y()).toStdString());
        // Start off-centre, placed from the owner's stored values.
        pad.setX(0.5f);
        pad.setY(0.5f);
        // Half of the radius 55 is 27.5. Screen y grows downwards and the value's y upwards, hence
        // the minus.
        ASSERT_EQ(pad.dragOffset(), QPointF(27.5, -27.5));
        // A touch carries on from where the thumb rests instead of jumping to the finger: a move
        // of 4.01 ends at 31.51, an x of about 0.573.
        const QPointF expected = QPointF(27.5, -27.5) + c.move;
        touch({c.move});
        EXPECT_EQ(pad.recentring(), c.springs);
        clock.advance(0.25);
        if (c.springs) {
            EXPECT_LT(std::abs(pad.dragOffset().x()), std::abs(expected.x()));
            // Completes the spring's 0.5 s; the extra 1e-9 keeps rounding from leaving the last
            // tick just out of reach.
            clock.advance(0.25 + 1e-9);
            EXPECT_FALSE(pad.recentring());
            EXPECT_EQ(pad.dragOffset(), QPointF());
            EXPECT_EQ(owner.x, 0.0f);
            EXPECT_EQ(owner.y, 0.0f);
        } else {
            EXPECT_EQ(pad.dragOffset(), expected);
            EXPECT_FLOAT_EQ(owner.x, float(expected.x() / 55));
            EXPECT_FLOAT_EQ(owner.y, float(-expected.y() / 55));
        }
        // Neither a finished spring nor a drag may leave an action scheduled.
        EXPECT_EQ(clock.pending(), 0u);
    }
}

TEST_F(Pad, ReleaseIsHeardWithTheValuesThePadRestsAt)
{
    std::vector<std::pair<float, float>> stored;
    // Reads the owner while the signal is being delivered, so the test fails if released comes
    // before the final edit.
    QObject::connect(&pad, &JoystickModel::released, [&] { stored.emplace_back(owner.x, owner.y); });
    QSignalSpy presses(&pad, &JoystickModel::pressChange);

    pad.setX(0.5f);
    pad.setY(-0.25f);
    touch({{1, 1}}); // a tap
    // The finger is up, but a tap's release waits for the spring to end; pressChange has already
    // reported both the press and the lift.
    EXPECT_TRUE(stored.empty());
    ASSERT_EQ(presses.count(), 2);
    EXPECT_FALSE(presses.at(1).at(0).toBool());
    clock.advance(0.6);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::make_pair(0.0f, 0.0f));

    touch({{20, 0}, {30, 0}}); // a drag: heard at the lift, where it stays
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FLOAT_EQ(stored[1].first, 30.0f / 55);
}

TEST_F(Pad, SpringFollowsItsClosedForm)
{
    // The closed form against a fine numerical integration of the damped oscillator.
    const double omega = 2 * M_PI / 0.32, zeta = 0.7;
    double x = 1, v = 0, t = 0;
    // The velocity is updated before the position, which keeps the integration stable; the small
    // step keeps its error within the 2e-4 allowed below.
    const double dt = 1e-5;
    for (double check : {0.02, 0.1, 0.2, 0.35, 0.5}) {
        // Half a step of slack stops accumulated rounding in t from adding a step. The state
        // carries on from one check time to the next.
        while (t < check - dt / 2) {
            const double a = -omega * omega * x - 2 * zeta * omega * v;
            v += a * dt;
            x += v * dt;
            t += dt;
        }
        EXPECT_NEAR(JoystickModel::springValue(1, check), x, 2e-4) << check;
    }
    EXPECT_EQ(JoystickModel::springValue(40, 0), 40);

    // The pad samples it on its ticks.
    pad.setX(1.0f);
    touch({{0, 0}});
    clock.advance(0.1 + 1e-9);
    // 1000 is the time at which ManualKitScheduler starts.
    const double e = clock.now() - (1000.0);
    // Between ticks the thumb keeps its last sample, so the expected time is rounded down to a
    // 60th: 0.1 s is 6 ticks. The 1e-6 guards against a product just under a whole number.
    EXPECT_NEAR(pad.dragOffset().x(), JoystickModel::springValue(55, std::floor(e * 60 + 1e-6) / 60), 1e-6);
}

TEST_F(Pad, NewTouchStopsTheSpringWhereItIs)
{
    pad.setX(1.0f);
    touch({{0, 0}});
    clock.advance(0.1);
    const QPointF stopped = pad.dragOffset();
    // A touch with no movement takes over the thumb at its current offset; the second that passes
    // next shows that no spring tick is still running.
    pad.dragChanged({0, 0});
    EXPECT_FALSE(pad.recentring());
    EXPECT_EQ(pad.dragOffset(), stopped);
    clock.advance(1.0);
    EXPECT_EQ(pad.dragOffset(), stopped);
    pad.dragEnded(); // a tap again: springs from there
    EXPECT_TRUE(pad.recentring());
    clock.advance(0.5 + 1e-9);
    EXPECT_EQ(pad.dragOffset(), QPointF());
}

TEST_F(Pad, ValuesFollowTheDirectionAndTheClamp)
{
    struct Case {
        bool square;
        QPointF move;
        float x, y;
    };
    // The circular clamp shortens the move along its own direction, so {300, 300} gives 0.707 on
    // each axis, where the square clamps each axis separately to 1.
    const double diag = 1 / std::sqrt(2.0);
    const Case cases[] = {
        {true, {55, 0}, 1, 0},
        {true, {0, -55}, 0, 1},
        {true, {300, 300}, 1, -1},
        {true, {-300, -300}, -1, 1},
        {false, {300, 300}, float(diag), float(-diag)},
    };
    for (const Case& c : cases) {
        pad.setSquareClamp(c.square);
        // These moves are drags and stay put, so without recentring the next case would start from
        // the last one's edge.
        pad.setX(0);
        pad.setY(0);
        touch({c.move});
        EXPECT_NEAR(owner.x, c.x, 1e-6);
        EXPECT_NEAR(owner.y, c.y, 1e-6);
    }
}

TEST_F(Pad, TravelRadiusScalesTheThumb)
{
    pad.setRingSize(80);
    pad.setThumbSize(22);
    // The finger's travel is now separate from the drawn travel, (80 - 22) / 2 = 29: a drag of 110
    // gives the value 1 and draws the thumb 29 from the centre.
    pad.setDragRadius(110);
    touch({{110, 0}});
    EXPECT_FLOAT_EQ(owner.x, 1.0f);
    EXPECT_DOUBLE_EQ(pad.thumbOffset().x(), 29.0);
}

TEST_F(Pad, ValueChangeReportsWhatTheOwnerHolds)
{
    // The pad offers 1 and the owner keeps 0.5; valueChange has to carry the kept value, so it
    // must come after the write-back.
    owner.xLimit = 0.5f;
    QSignalSpy changes(&pad, &JoystickModel::valueChange);
    pad.dragChanged({55, 0});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FLOAT_EQ(changes.at(0).at(0).toFloat(), 0.5f);
    pad.dragEnded();
}

TEST_F(Pad, OutsideValuesMoveTheIdleThumb)
{
    struct Case {
        float x, y;
        QPointF offset;
    };
    // The cases run on from each other. A change as small as 0.0005 leaves the thumb where it is,
    // and the last case brings it back from the edge.
    const Case cases[] = {{0.0005f, 0, {0, 0}}, {0.5f, 0.5f, {27.5, -27.5}}, {-1, 0, {-55, 0}}, {0, 0, {0, 0}}};
    for (const Case& c : cases) {
        pad.setX(c.x);
        pad.setY(c.y);
        EXPECT_EQ(pad.dragOffset(), c.offset) << c.x << "," << c.y;
    }
    // A finger holds the thumb against outside changes.
    pad.dragChanged({10, 0});
    pad.setX(-1);
    EXPECT_EQ(pad.dragOffset(), QPointF(10, 0));
    pad.dragEnded();
}

TEST(PadLook, TintFollowsY)
{
    // The half-transparent bottom colour shows that the result is opaque whatever alpha goes in.
    const QColor top = QColor::fromRgbF(1, 0, 0), bottom = QColor::fromRgbF(0, 0, 1, 0.5);
    struct Case {
        double y;
        QColor expected;
    };
    // y from -1 to 1 blends from bottom to top, with 0 an even mix; values beyond are held at the
    // ends.
    const Case cases[] = {{-1, QColor::fromRgbF(0, 0, 1)},
                          {1, QColor::fromRgbF(1, 0, 0)},
                          {0, QColor::fromRgbF(0.5, 0, 0.5)},
                          {-3, QColor::fromRgbF(0, 0, 1)},
                          {3, QColor::fromRgbF(1, 0, 0)}};
    for (const Case& c : cases) {
        const QColor got = JoystickModel::tintAt(c.y, Qt::green, top, bottom);
        EXPECT_NEAR(got.redF(), c.expected.redF(), 1e-3) << c.y;
        EXPECT_NEAR(got.blueF(), c.expected.blueF(), 1e-3) << c.y;
        EXPECT_EQ(got.alphaF(), 1.0f);
    }
    // With one end colour invalid there is no blend, and the base colour is used.
    EXPECT_EQ(JoystickModel::tintAt(1, Qt::green, top, QColor()), QColor(Qt::green));
}

TEST(PadLook, Captions)
{
    // A non-empty first argument is the whole caption; otherwise the third and second are joined.
    // Both come out in capitals.
    EXPECT_EQ(JoystickModel::idleCaption("", "wet", "a"), "A \u00B7 WET");
    EXPECT_EQ(JoystickModel::idleCaption("fx mix", "wet", "a"), "FX MIX");
    EXPECT_EQ(JoystickModel::formatReadout(0.0f, -0.256f), "+0.00, -0.26");
    // The centre after a spring reads +0.00, not -0.00.
    test::ManualKitScheduler clock;
    JoystickModel pad;
    pad.setScheduler(&clock);
    // No owner is attached here, so the readout must reach zero without anyone writing values
    // back.
    pad.setX(0.0f);
    pad.setY(0.3f);
    pad.dragChanged({0, 0});
    pad.dragEnded();
    clock.advance(1);
    EXPECT_EQ(pad.readout(), "+0.00, +0.00");
}

} // namespace

namespace {

// The keyboard moves the thumb a tenth of its travel a press, within the travel, and centres it;
// each press is stored as a release is, and a key the pad has no use for is left to others.
TEST_F(Pad, KeysMoveAndCentreTheThumb)
{
    struct Case {
        std::vector<int> keys;
        float x, y;
    };
    const Case cases[] = {
        {{Qt::Key_Right}, 0.1f, 0.0f},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Left}, -0.1f, 0.2f},
        {{Qt::Key_Down}, 0.0f, -0.1f},
        {std::vector<int>(15, Qt::Key_Right), 1.0f, 0.0f}, // a square's edge holds it
        {{Qt::Key_Right, Qt::Key_Up, Qt::Key_Return}, 0.0f, 0.0f},
        {{Qt::Key_Left, Qt::Key_Space}, 0.0f, 0.0f},
        {{Qt::Key_Down, Qt::Key_Enter}, 0.0f, 0.0f},
    };
    pad.setSquareClamp(true);
    for (const Case& c : cases) {
        // Centred before the spy exists, so this press is not in the released count.
        ASSERT_TRUE(pad.key(Qt::Key_Space)); // from the centre
        QSignalSpy released(&pad, &JoystickModel::released);
        for (int key : c.keys)
            EXPECT_TRUE(pad.key(key));
        EXPECT_NEAR(owner.x, c.x, 1e-4) << c.keys.size();
        EXPECT_NEAR(owner.y, c.y, 1e-4) << c.keys.size();
        // The clock never advances here, so a key that centres the thumb does so at once, without
        // the spring a tap starts.
        EXPECT_EQ(released.count(), int(c.keys.size()));
        EXPECT_FALSE(pad.pressed());
    }
    EXPECT_FALSE(pad.key(Qt::Key_Tab));
    EXPECT_FALSE(pad.key(Qt::Key_A));

    // A circle's travel keeps a diagonal within its radius.
    pad.setSquareClamp(false);
    // Alternating the keys pushes against the edge from both directions; the thumb must end on the
    // circle with neither axis squeezed out.
    for (int i = 0; i < 15; ++i) {
        pad.key(Qt::Key_Right);
        pad.key(Qt::Key_Up);
    }
    EXPECT_NEAR(std::hypot(owner.x, owner.y), 1.0, 1e-3);
    EXPECT_GT(owner.x, 0.6f);
    EXPECT_GT(owner.y, 0.6f);
}

} // namespace
