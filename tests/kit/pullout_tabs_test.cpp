// Which pull-out tab shows for each state of the post and the screen video.

#include "kit/pullout_tabs.h"

#include <gtest/gtest.h>

using namespace sorv;
using Tint = ColumnTab::Tint;
using TabTap = ColumnTab::Tap;

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Two fixed, distinct ids: the tables tell "the same sketch" from "another sketch" by passing A
// and B in different positions, so they must never be equal.
const QUuid A = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid B = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

// What a tab should show. The tables fill it by position and leave off trailing members, so the
// member order matters and an omitted one means its default: no id, no bar, no fraction. A bare {}
// leaves the kicker empty.
struct Expect {
    QString kicker; // empty: no tab
    QString line;
    Tint tint = Tint::accent;
    TabTap tap = TabTap::openSketch;
    std::optional<QUuid> id;
    bool bar = false;
    // Set only for a bar with known progress; bar true with no fraction is an indeterminate bar.
    std::optional<double> fraction;
};

// Compares only what the tables list. The link, the accessible label and opensSettings are checked
// separately after each table.
void check(const std::optional<ColumnTab>& got, const Expect& e)
{
    if (e.kicker.isEmpty()) {
        EXPECT_FALSE(got) << (got ? got->kicker.toStdString() : "");
        return;
    }
    // A failed ASSERT returns from this helper alone, so got is not dereferenced when empty and
    // the caller's loop still goes on to its next row.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kicker, e.kicker);
    EXPECT_EQ(got->line, e.line);
    EXPECT_EQ(got->tint, e.tint);
    EXPECT_EQ(got->tap, e.tap);
    // An expected id left out is a check too: the tab must then carry none, as in the "posted"
    // row, whose state names A but whose tab has no id.
    EXPECT_EQ(got->id, e.id);
    EXPECT_EQ(got->hasBar, e.bar);
    EXPECT_EQ(got->barFraction, e.fraction);
}

TEST(Pullouts, PostTab)
{
    const QUrl link(QStringLiteral("https://bsky.app/profile/x/post/1"));
    struct Case {
        const char* name;
        PostState poster;
        Expect expect;
    };
    // Each state is given by position: the stage, the sketch being posted, the sketch whose
    // compose sheet is open, the notice, and the notice's sketch. Uploading A shows a tab with B's
    // sheet open but none with A's own.
    const Case cases[] = {
        {"idle", {}, {}},
        {"rendering", {SocialPostStage::rendering(), A}, {}},
        {"uploading",
         {SocialPostStage::uploading(), A},
         {"POSTING", "#PELLIMAR", Tint::accent, TabTap::openSketch, A, true}},
        {"uploading under its compose sheet", {SocialPostStage::uploading(), A, A}, {}},
        {"uploading, compose open for another",
         {SocialPostStage::uploading(), A, B},
         {"POSTING", "#PELLIMAR", Tint::accent, TabTap::openSketch, A, true}},
        {"posted",
         {SocialPostStage::idle(), std::nullopt, std::nullopt, SocialPostNotice::posted(link), A},
         {"POSTED", "#PELLIMAR", Tint::accent, TabTap::openPostedLink}},
        {"failed with an owner",
         {SocialPostStage::idle(), std::nullopt, std::nullopt, SocialPostNotice::failed("offline", false), B},
         {"DIDN'T POST", "#PELLIMAR", Tint::danger, TabTap::reopenFailedPost, B}},
        {"failed without an owner",
         {SocialPostStage::idle(), std::nullopt, std::nullopt, SocialPostNotice::failed("offline", false)},
         {"DIDN'T POST", "#PELLIMAR", Tint::danger, TabTap::reopenFailedPost}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure inside check, whose own line numbers are the same for
        // every row.
        SCOPED_TRACE(c.name);
        check(postTab(c.poster), c.expect);
    }
    const PostState posted{SocialPostStage::idle(), std::nullopt, std::nullopt, SocialPostNotice::posted(link), A};
    EXPECT_EQ(postTab(posted)->link, link);
    const PostState failed{SocialPostStage::idle(), {}, {}, SocialPostNotice::failed("offline", false), {}};
    // The label spells out the reason, "offline", which the visible line "#PELLIMAR" leaves out.
    EXPECT_EQ(postTab(failed)->accessibleLabel, "Didn't post to #pellimar — offline. Open it to try again");
}

TEST(Pullouts, VideoTab)
{
    using N = VideoState::Notice;
    using K = VideoState::Kept;
    struct Case {
        const char* name;
        VideoState capture;
        // The sketch being shown, if any. Work on A gives no tab while A is here, but one when it
        // is B or empty; an uncovered notice shows either way.
        std::optional<QUuid> onScreen;
        Expect expect;
    };
    VideoState cropping{true, false, std::nullopt, A};
    VideoState croppingWithProgress{true, false, 0.3, A};
    // Differs from cropping only in the second flag, which turns the expected kicker from CROPPING
    // VIDEO to SAVING TO VIDEOS.
    VideoState saving{true, true, std::nullopt, A};
    VideoState noticeSaved{};
    noticeSaved.notice = N{true, "SAVED TO VIDEOS", false};
    VideoState noticeFailed = noticeSaved;
    noticeFailed.notice = N{false, "NO ACCESS", true};
    VideoState covered = noticeSaved;
    covered.noticeCovered = true;
    VideoState keptUncropped{};
    keptUncropped.kept = K{B, false};
    VideoState error{false, false, std::nullopt, A};
    error.lastError = "disk full";
    VideoState errorNoOwner{};
    errorNoOwner.lastError = "disk full";
    // Copied after lastError is set, so it holds both the error and a kept video of A.
    VideoState errorWithKept = error;
    errorWithKept.kept = K{A, true};
    const Case cases[] = {
        {"cropping for the sketch on screen", cropping, A, {}},
        {"cropping for another sketch",
         croppingWithProgress,
         B,
         {"CROPPING VIDEO", "LAST SKETCH", Tint::accent, TabTap::openSketch, A, true, 0.3}},
        {"still stopping: indeterminate",
         cropping,
         std::nullopt,
         {"CROPPING VIDEO", "LAST SKETCH", Tint::accent, TabTap::openSketch, A, true}},
        {"saving to the folder",
         saving,
         std::nullopt,
         {"SAVING TO VIDEOS", "LAST SKETCH", Tint::accent, TabTap::openSketch, A, true}},
        {"saved notice on any screen",
         noticeSaved,
         A,
         {"VIDEO", "SAVED TO VIDEOS", Tint::accent, TabTap::dismissVideoNotice}},
        {"failed notice",
         noticeFailed,
         std::nullopt,
         {"NOT SAVED", "NO ACCESS", Tint::danger, TabTap::dismissVideoNotice}},
        {"covered notice", covered, std::nullopt, {}},
        {"kept, uncropped, of another sketch",
         keptUncropped,
         A,
         {"VIDEO NOT CROPPED", "SHARE OR DISCARD", Tint::danger, TabTap::openSketch, B}},
        {"kept of the sketch on screen", keptUncropped, B, {}},
        {"error off screen",
         error,
         std::nullopt,
         {"VIDEO DIDN'T SAVE", "LAST SKETCH", Tint::danger, TabTap::openSketch, A}},
        {"error without an owner", errorNoOwner, std::nullopt, {}},
        {"kept video on screen suppresses the error", errorWithKept, A, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(videoTab(c.capture, c.onScreen), c.expect);
    }
    EXPECT_TRUE(videoTab(noticeFailed, std::nullopt)->opensSettings);
    EXPECT_EQ(videoTab(noticeFailed, std::nullopt)->accessibleLabel, "Video not saved: no access");
}

} // namespace
