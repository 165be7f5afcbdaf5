// The segmented control's selection, keyboard and widths, and the wordmark's glow.

#include "kit/kit_services.h"
#include "kit/segmented_model.h"
#include "kit/wordmark_model.h"
#include "manual_kit_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <limits>

using namespace sorv;

namespace {

// Drives the kit's models directly, without a view. Each Segmented test gets a fresh control with
// three options and the first one selected, then reads back the selected index, the haptic count
// and the emitted signals. Selection goes by an option's value, which is its label in lower case,
// so "collections" is index 0. The layout and wordmark tests need no fixture and compare computed
// numbers.
QVariantList tabs()
{
    QVariantList options;
    for (const char* label : {"COLLECTIONS", "PELLIMAR", "FOLDERS"})
        options.append(QVariantMap{{"label", label}, {"value", QString(label).toLower()}});
    return options;
}

struct Segmented : ::testing::Test {
    Haptics haptics;
    test::ManualKitScheduler clock;
    // Built from haptics and clock, so it is declared after them; control comes last and is
    // destroyed before the services it points to.
    KitServices services{haptics, clock};
    SegmentedModel control;
    void SetUp() override
    {
        control.setServices(&services);
        control.setOptions(tabs());
        control.setSelection("collections");
    }
};

TEST_F(Segmented, TapsAndKeys)
{
    struct Case {
        const char* name;
        std::function<void(SegmentedModel&)> act;
        int selected;
        int ticks;
        int writes;
    };
    // Each case starts at index 0. Choosing the selected segment again still ticks and writes
    // once, while a press that can't move or hits no segment does neither.
    const Case cases[] = {
        {"tap another", [](SegmentedModel& c) { c.select(2); }, 2, 1, 1},
        {"tap the selected one again", [](SegmentedModel& c) { c.select(0); }, 0, 1, 1},
        {"tap outside the row", [](SegmentedModel& c) { c.select(3); }, 0, 0, 0},
        {"right arrow", [](SegmentedModel& c) { c.key(Qt::Key_Right); }, 1, 1, 1},
        {"left arrow at the start", [](SegmentedModel& c) { c.key(Qt::Key_Left); }, 0, 0, 0},
        {"end", [](SegmentedModel& c) { c.key(Qt::Key_End); }, 2, 1, 1},
        {"space re-selects", [](SegmentedModel& c) { c.key(Qt::Key_Space); }, 0, 1, 1},
        {"other keys pass", [](SegmentedModel& c) { EXPECT_FALSE(c.key(Qt::Key_A)); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.setSelection("collections");
        // The count runs on across cases, so only the difference belongs to this one.
        const int before = haptics.selectionCount();
        QSignalSpy writes(&control, &SegmentedModel::selected);
        c.act(control);
        EXPECT_EQ(control.selectedIndex(), c.selected);
        EXPECT_EQ(haptics.selectionCount() - before, c.ticks);
        EXPECT_EQ(writes.count(), c.writes);
    }
}

TEST_F(Segmented, OwnerRefusingAWriteKeepsItsValue)
{
    // The owner's binding wins: it re-asserts its own value after the write.
    QObject::connect(&control, &SegmentedModel::selected, [this] { control.setSelection("collections"); });
    // The handler runs inside this call, so the owner's value is already back when the index is
    // read.
    control.select(1);
    EXPECT_EQ(control.selectedIndex(), 0);
}

TEST(SegmentedLayout, SegmentsShareTheRow)
{
    // 308 less 8 for the two gaps leaves 300, or 100 each; a single segment has no gap to pay for.
    EXPECT_DOUBLE_EQ(SegmentedModel::segmentWidth(308, 3), 100);
    EXPECT_DOUBLE_EQ(SegmentedModel::segmentWidth(100, 1), 100);
    // The gaps alone outgrow a width of 4, and the result stops at 0 instead of going negative.
    EXPECT_DOUBLE_EQ(SegmentedModel::segmentWidth(4, 3), 0);
    EXPECT_DOUBLE_EQ(SegmentedModel::segmentWidth(100, 0), 0);
}

TEST(Wordmark, ShineIsClamped)
{
    struct Case {
        double shine, white, shadow;
    };
    // White is 0.9 and shadow 0.6 of the shine: 0.55 gives 0.495 and 0.33. A shine of 7 counts as
    // 1; -1 and NaN count as 0.
    const Case cases[] = {{0, 0, 0},     {0.55, 0.495, 0.33}, {1, 0.9, 0.6},
                          {7, 0.9, 0.6}, {-1, 0, 0},          {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    WordmarkModel mark;
    for (const Case& c : cases) {
        mark.setShine(c.shine);
        EXPECT_NEAR(mark.whiteOpacity(), c.white, 1e-12) << c.shine;
        EXPECT_NEAR(mark.shadowOpacity(), c.shadow, 1e-12) << c.shine;
    }
}

// The glow's rings, stacked, cover each ring's middle as a blur of radius 8 covers it there,
// times the shadow's opacity: 0.5 on the edge, next to nothing at the radius.
TEST(Wordmark, GlowRingsStackIntoABlurredEdge)
{
    EXPECT_NEAR(WordmarkModel::blurredEdge(0), 0.5, 1e-12);
    EXPECT_LT(WordmarkModel::blurredEdge(8), 0.03);
    for (const double shadow : {0.0, 0.33, 0.6, 1.0}) {
        const std::vector<double> rings = WordmarkModel::ringOpacities(shadow);
        ASSERT_EQ(rings.size(), std::size_t(WordmarkModel::glowRadius));
        for (int k = 1; k <= WordmarkModel::glowRadius; ++k) {
            double uncovered = 1;
            // Ring k lies under every ring from k outwards, so what shows through multiplies: two
            // rings of 0.5 leave 0.25 uncovered and cover 0.75, not 1.
            for (int j = k; j <= WordmarkModel::glowRadius; ++j)
                uncovered *= 1 - rings[std::size_t(j - 1)];
            EXPECT_NEAR(1 - uncovered, shadow * WordmarkModel::blurredEdge(k - 0.5), 1e-9) << shadow << " ring " << k;
        }
    }
}

} // namespace
