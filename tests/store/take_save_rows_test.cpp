/*
 * Tables of saver states are turned into what the user sees: a status row for one sketch, and a
 * pullout tab that may also carry a notice. Each case builds its state from plain values, calls
 * statusRow or pulloutTab once and compares the result field by field, so a failure names the case
 * by its description. The states often hold several things at once, because what is mainly tested
 * is which of them wins. Nothing is shared between the tests but the three ids and the two small
 * builders.
 */
#include "store/save_status/take_save_rows.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Random on each run, so expected values refer to these constants. The row cases always ask on
// behalf of kMine.
const QUuid kMine = QUuid::createUuid();
const QUuid kOtherTake = QUuid::createUuid();
const QUuid kThird = QUuid::createUuid();

// The label differs from the 0:07 of a failed or lost entry, so the expected text shows which of
// the two it was built from.
SaverState::Saving saving(const QUuid& id, double fraction = 0.25)
{
    return {id, QStringLiteral("0:12"), fraction};
}
SaverState::Entry entry(const QUuid& id, const char* reason = "WRITE FAILED")
{
    return {id, QStringLiteral("0:07"), QString::fromUtf8(reason)};
}

} // namespace

// The order the cases pin: a save under way for whichever sketch, then this sketch's failed save,
// then its lost take, then another sketch's failed save. Another sketch's lost take gives no row.
TEST(TakeSaveStatusRow, EverySaverState)
{
    using K = StatusRow::Kind;
    // In "my failed save" the other sketch's entry comes first with a different reason; expecting
    // DISK FULL and kMine shows the entry is picked by id, not by position.
    const struct {
        const char* what;
        SaverState state;
        bool recording;
        K kind;
        const char* text;
        const char* accessible;
        // Null for the none and saving kinds, which have no entry to act on.
        QUuid entry;
        // False just for a failed save while recording: its retry has to wait, whereas a lost take
        // can still be acknowledged then.
        bool enabled;
    } cases[] = {
        {"nothing", {}, false, K::none, "", "", {}, true},
        {"this sketch saving", {saving(kMine), {}, {}, {}}, false, K::saving, "SAVING TAKE", "", {}, true},
        {"another sketch saving over my failure",
         {saving(kOtherTake), {entry(kMine)}, {}, {}},
         false,
         K::saving,
         "SAVING LAST SKETCH",
         "",
         {},
         true},
        {"saving wins over a lost take",
         {saving(kOtherTake), {}, {entry(kMine)}, {}},
         true,
         K::saving,
         "SAVING LAST SKETCH",
         "",
         {},
         true},
        {"my failed save",
         {{}, {entry(kOtherTake), entry(kMine, "DISK FULL")}, {}, {}},
         false,
         K::unsaved,
         "TAKE NOT SAVED — DISK FULL · RETRY",
         "Take not saved, DISK FULL. Retry",
         kMine,
         true},
        {"my failed save while recording",
         {{}, {entry(kMine)}, {}, {}},
         true,
         K::unsaved,
         "TAKE NOT SAVED — WRITE FAILED · RETRY",
         "Take not saved, WRITE FAILED. Retry",
         kMine,
         false},
        {"not-saved hides my lost take",
         {{}, {entry(kMine)}, {entry(kMine)}, {}},
         false,
         K::unsaved,
         "TAKE NOT SAVED — WRITE FAILED · RETRY",
         "Take not saved, WRITE FAILED. Retry",
         kMine,
         true},
        {"my lost take before another's failure",
         {{}, {entry(kOtherTake)}, {entry(kMine)}, {}},
         true,
         K::lost,
         "TAKE LOST · 0:07 — WRITE FAILED · OK",
         "Take lost, 0:07, WRITE FAILED. OK",
         kMine,
         true},
        {"another sketch's failure",
         {{}, {entry(kOtherTake)}, {}, {}},
         false,
         K::unsaved,
         "OTHER SKETCH NOT SAVED — WRITE FAILED · RETRY",
         "Another sketch not saved, WRITE FAILED. Retry",
         kOtherTake,
         true},
        {"only another sketch lost", {{}, {}, {entry(kOtherTake)}, {}}, false, K::none, "", "", {}, true},
    };
    for (const auto& c : cases) {
        const StatusRow row = statusRow(c.state, kMine, c.recording);
        EXPECT_EQ(row.kind, c.kind) << c.what;
        EXPECT_EQ(row.text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(row.accessibleName, QString::fromUtf8(c.accessible)) << c.what;
        EXPECT_EQ(row.entry.id, c.entry) << c.what;
        EXPECT_EQ(row.enabled, c.enabled) << c.what;
        EXPECT_EQ(row.tint, (c.kind == K::lost || c.kind == K::unsaved) ? SaveTint::danger : SaveTint::accent)
            << c.what;
    }
}

// The fraction is handed on unchanged, both ends included, and never gets into the text.
TEST(TakeSaveStatusRow, SavingTextStaysAsTheBarRises)
{
    for (double fraction : {0.0, 0.5, 1.0}) {
        const StatusRow row = statusRow({saving(kMine, fraction), {}, {}, {}}, kMine, false);
        EXPECT_EQ(row.text, QStringLiteral("SAVING TAKE"));
        EXPECT_EQ(row.fraction, fraction);
    }
}

// With showWork the order is saving, failed save, notice, lost take; without it only a notice can
// appear.
TEST(TakeSavePulloutTab, EverySaverState)
{
    using K = PulloutTab::Kind;
    // A notice is held back while its own sketch is in the state's fourth list, whether saving or
    // failed. Those two cases pass showWork as false, so an empty tab can only come from the
    // waiting, not from work that outranks the notice.
    const PulloutNotice saved{kThird, QStringLiteral("new sketch"), QStringLiteral("SAVED")};
    const struct {
        const char* what;
        SaverState state;
        std::optional<PulloutNotice> notice;
        bool showWork;
        K kind;
        const char* kicker;
        const char* line;
        const char* accessible;
        // The sketch the tab refers to: for a notice it is the notice's own, kThird, even when
        // another sketch is saving or lost.
        QUuid target;
    } cases[] = {
        {"nothing", {}, {}, true, K::none, "", "", "", {}},
        {"saving",
         {saving(kOtherTake), {}, {}, {kOtherTake}},
         saved,
         true,
         K::saving,
         "SAVING TAKE",
         "0:12",
         "Saving take 0:12 — open the sketch",
         kOtherTake},
        {"a sketch is open: no work shown",
         {saving(kOtherTake), {entry(kMine)}, {entry(kMine)}, {kOtherTake, kMine}},
         {},
         false,
         K::none,
         "",
         "",
         "",
         {}},
        {"a sketch is open: the notice still shows",
         {saving(kOtherTake), {}, {}, {kOtherTake}},
         saved,
         false,
         K::notice,
         "SAVED",
         "new sketch",
         "Saved new sketch — open the sketch",
         kThird},
        {"failed save beats a notice",
         {{}, {entry(kMine, "DISK FULL")}, {}, {kMine}},
         saved,
         true,
         K::unsaved,
         "NOT SAVED · RETRY",
         "0:07 — DISK FULL",
         "Take not saved, DISK FULL — retry",
         kMine},
        {"notice waits for its own save", {saving(kThird), {}, {}, {kThird}}, saved, false, K::none, "", "", "", {}},
        {"notice waits while its save failed",
         {{}, {entry(kThird)}, {}, {kThird}},
         saved,
         false,
         K::none,
         "",
         "",
         "",
         {}},
        {"notice beats a lost take",
         {{}, {}, {entry(kMine)}, {}},
         saved,
         true,
         K::notice,
         "SAVED",
         "new sketch",
         "Saved new sketch — open the sketch",
         kThird},
        {"lost take",
         {{}, {}, {entry(kMine)}, {}},
         {},
         true,
         K::lost,
         "TAKE LOST",
         "0:07 — WRITE FAILED",
         "Take lost, 0:07, WRITE FAILED — open the sketch",
         kMine},
    };
    for (const auto& c : cases) {
        const PulloutTab tab = pulloutTab(c.state, c.notice, c.showWork);
        EXPECT_EQ(tab.kind, c.kind) << c.what;
        EXPECT_EQ(tab.kicker, QString::fromUtf8(c.kicker)) << c.what;
        EXPECT_EQ(tab.line, QString::fromUtf8(c.line)) << c.what;
        EXPECT_EQ(tab.accessibleName, QString::fromUtf8(c.accessible)) << c.what;
        EXPECT_EQ(tab.target, c.target) << c.what;
        EXPECT_EQ(tab.showsBar, c.kind == K::saving) << c.what;
    }
}

// Letters after the first are lowered, an apostrophe doesn't start a new word (Didn't, not
// Didn'T), and a double space is kept.
TEST(TakeSavePulloutTab, CapitaliseWords)
{
    EXPECT_EQ(capitaliseWords("SAVED"), QStringLiteral("Saved"));
    EXPECT_EQ(capitaliseWords("DIDN'T POST"), QStringLiteral("Didn't Post"));
    EXPECT_EQ(capitaliseWords("saved to  videos"), QStringLiteral("Saved To  Videos"));
}
