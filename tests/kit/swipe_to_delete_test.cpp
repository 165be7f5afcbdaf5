// Swipe to delete through synthetic pointer sequences: take-over, clamping, snapping, the
// buttons' visibility, taps and the two buttons.

#include "kit/kit_services.h"
#include "kit/swipe_to_delete_model.h"
#include "manual_kit_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

using namespace sorv;

namespace {

// Travel is measured from where the gesture began, not from the previous event: drags of -3, -40
// and -50 in one gesture end at -50, not at their sum of -93.
struct Drag {
    double tx, ty;
};
struct End {};
struct Tap {};
struct Close {};
struct Delete {};
using Step = std::variant<Drag, End, Tap, Close, Delete>;

struct Case {
    const char* name;
    std::vector<Step> steps;
    double offset;
    bool following;
    int taps = 0;
    int deletes = 0;
    int haptics = 0;
};

TEST(SwipeToDelete, EventSequences)
{
    // The buttons are 56 wide, so the card stops at two widths, -112. Release compares strictly:
    // -57 opens, -56 falls back to 0. A drag that starts on an open card adds to the open offset,
    // so 30 to the right gives -112 + 30 = -82.
    const Case cases[] = {
        {"vertical drag never taken over", {Drag{-3, 30}, Drag{-20, 40}, End{}}, 0, false},
        {"taken over later, then follows tx even vertically", {Drag{-3, 30}, Drag{-40, 30}, Drag{-50, 200}}, -50, true},
        {"right from closed stays closed", {Drag{60, 0}, End{}}, 0, false},
        {"left past two widths stops there", {Drag{-500, 0}}, -112, true},
        {"released at -btnW-1 opens", {Drag{-57, 0}, End{}}, -112, false},
        {"released at -btnW closes", {Drag{-56, 0}, End{}}, 0, false},
        {"right from open closes gradually", {Drag{-80, 0}, End{}, Drag{30, 0}}, -82, true},
        {"tap on closed opens the item", {Tap{}}, 0, false, 1},
        {"tap on open closes without opening", {Drag{-80, 0}, End{}, Tap{}}, 0, false, 0},
        {"close button", {Drag{-80, 0}, End{}, Close{}}, 0, false, 0, 0, 1},
        {"delete button", {Drag{-80, 0}, End{}, Delete{}}, 0, false, 0, 1, 1},
        {"end without a drag does nothing", {End{}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each row so that no offset or count carries over, and declared before
        // the services and the card, so these two are destroyed last.
        Haptics haptics;
        test::ManualKitScheduler clock;
        KitServices services(haptics, clock);
        SwipeToDeleteModel card;
        card.setServices(&services);
        card.setButtonWidth(56);
        QSignalSpy taps(&card, &SwipeToDeleteModel::tapped);
        QSignalSpy deletes(&card, &SwipeToDeleteModel::deleteRequested);
        for (const Step& step : c.steps) {
            // The last branch takes whatever is left, so a new kind of step needs a branch of its
            // own or it would press the delete button.
            std::visit(
                [&](const auto& s) {
                    using S = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<S, Drag>)
                        card.dragChanged(s.tx, s.ty);
                    else if constexpr (std::is_same_v<S, End>)
                        card.dragEnded();
                    else if constexpr (std::is_same_v<S, Tap>)
                        card.tap();
                    else if constexpr (std::is_same_v<S, Close>)
                        card.closeButton();
                    else
                        card.deleteButton();
                },
                step);
        }
        // No step moves the clock, so the snapped offset must be in place as soon as the release
        // is handled.
        EXPECT_EQ(card.offset(), c.offset);
        EXPECT_EQ(card.following(), c.following);
        EXPECT_EQ(taps.count(), c.taps);
        EXPECT_EQ(deletes.count(), c.deletes);
        EXPECT_EQ(haptics.softImpactCount(), c.haptics);
    }
}

TEST(SwipeToDelete, ButtonsShowPastEightPoints)
{
    SwipeToDeleteModel card;
    // One unfinished gesture drives all three rows, so the last one also shows that visibility
    // follows the current offset and drops again at -2 instead of staying on.
    for (const auto& [tx, visible] : std::vector<std::pair<double, bool>>{{-8, false}, {-8.01, true}, {-2, false}}) {
        card.dragChanged(tx, 0);
        EXPECT_EQ(card.buttonsVisible(), visible) << tx;
    }
}

} // namespace
