// The recording screen's video texts as tables: the status card's three forms, when the stack
// holds it, the notice tab, the export panel's line and the chrome while a capture records.

#include "screens/video/video_cards.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorv;

namespace {

// Checks the functions that turn a VideoState, or a few flags, into what the recording screen
// shows. The card and the chrome run as tables: a row holds the input and the full expected
// result, and becomes a test named after its first field. The stack rule, the notice tab and the
// panel line are plain tests. States come from the processing() and kept() helpers or are filled
// in by hand, starting from an empty VideoState.
const QUuid kHere = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
// Two fixed, unequal ids: kHere owns the states unless a test says otherwise, and kThere plays
// another sketch.
const QUuid kThere = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));

// Without progress the card reads as stopping, or as saving when that flag is set; with progress
// it also shows a percentage.
VideoState processing(std::optional<double> progress, bool saving = false)
{
    VideoState s;
    s.owner = kHere;
    s.isProcessing = true;
    s.progress = progress;
    s.savingToFolder = saving;
    return s;
}

// The owner goes into both the state and its kept video, so a test can clear the first and still
// have the second.
VideoState kept(bool cropped, std::optional<QString> error = std::nullopt, QUuid owner = kHere)
{
    VideoState s;
    s.owner = owner;
    s.kept = VideoState::Kept{owner, cropped};
    s.lastError = std::move(error);
    return s;
}

// Texts a row leaves out default to empty and are still compared, so a short row also checks that
// the card shows nothing more.
struct CardCase {
    std::string name;
    VideoState state;
    VideoCard::Form form;
    QString title;
    QString percent = {};
    QString line = {};
    QString share = {};
    QString dismiss = {};
    bool danger = false;
};

// GoogleTest finds this by argument type and prints the name in its messages in place of the raw
// bytes of the struct.
void PrintTo(const CardCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoCardTexts : public ::testing::TestWithParam<CardCase> {};

TEST_P(VideoCardTexts, ReadAsTheTableSays)
{
    const CardCase& c = GetParam();
    const VideoCard card = videoCard(c.state);
    EXPECT_EQ(card.form, c.form);
    EXPECT_EQ(card.title, c.title);
    EXPECT_EQ(card.percent, c.percent);
    EXPECT_EQ(card.line, c.line);
    EXPECT_EQ(card.shareLabel, c.share);
    EXPECT_EQ(card.dismissLabel, c.dismiss);
    EXPECT_EQ(card.titleDanger, c.danger);
    // The bar is compared only for the processing form. It takes the progress unrounded: 0.456
    // fills 0.456 of the bar while the text says 45%.
    if (c.form == VideoCard::Form::processing) {
        EXPECT_EQ(card.barFraction, c.state.progress);
    }
}

// Ends the line of an uncropped video, after the crop's error or the stock text. It must stay
// above kCards, which is built from it at start-up in order of definition.
const QString kCropLine = QStringLiteral(" — the full-window recording is kept.");

// The rows fix an order of precedence: processing, then a kept video, then an error, then nothing.
// Within processing, saving beats cropping, and cropping needs progress. Percentages are cut, not
// rounded, so 0.999 gives 99% and 100% appears only at the end.
const CardCase kCards[] = {
    {"StoppingHasNoPercentage", processing(std::nullopt), VideoCard::Form::processing, "STOPPING CAPTURE…"},
    {"CroppingTruncatesThePercentage", processing(0.456), VideoCard::Form::processing, "CROPPING VIDEO…", "45%"},
    {"CroppingAtZero", processing(0.0), VideoCard::Form::processing, "CROPPING VIDEO…", "0%"},
    {"JustShortOfWholeIsNinetyNine", processing(0.999), VideoCard::Form::processing, "CROPPING VIDEO…", "99%"},
    {"Whole", processing(1.0), VideoCard::Form::processing, "CROPPING VIDEO…", "100%"},
    {"SavingToTheVideosFolderWins", processing(std::nullopt, true), VideoCard::Form::processing,
     "SAVING TO VIDEOS…"},
    {"SavingShowsAPercentageOnlyWithProgress", processing(0.5, true), VideoCard::Form::processing,
     "SAVING TO VIDEOS…", "50%"},
    {"ProcessingWinsOverAKeptVideo",
     [] {
         // kept() sets no progress, so the card that wins here is the stopping one.
         VideoState s = kept(true);
         s.isProcessing = true;
         return s;
     }(),
     VideoCard::Form::processing, "STOPPING CAPTURE…"},
    {"ReadyWhenCropped", kept(true), VideoCard::Form::kept, "VIDEO READY", "",
     "it isn't in videos — kept until you share or discard it.", "SHARE", "DISCARD"},
    {"NotCroppedWithoutAnError", kept(false), VideoCard::Form::kept, "VIDEO NOT CROPPED", "",
     "the crop didn't finish" + kCropLine, "SHARE UNCROPPED", "DISCARD", true},
    {"NotCroppedSaysTheCropsError", kept(false, QStringLiteral("Video export failed: no video track")),
     VideoCard::Form::kept, "VIDEO NOT CROPPED", "", "Video export failed: no video track" + kCropLine,
     "SHARE UNCROPPED", "DISCARD", true},
    {"KeptWinsOverTheError", kept(true, QStringLiteral("stale")), VideoCard::Form::kept, "VIDEO READY", "",
     "it isn't in videos — kept until you share or discard it.", "SHARE", "DISCARD"},
    {"ErrorWordForWord",
     [] {
         VideoState s;
         s.owner = kHere;
         s.lastError = QStringLiteral("The encoder stopped: disk full");
         return s;
     }(),
     VideoCard::Form::error, "VIDEO DIDN'T SAVE", "", "The encoder stopped: disk full", "", "CLOSE", true},
    {"NothingHeld", VideoState{}, VideoCard::Form::none, ""},
};

// These names become test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Card, VideoCardTexts, ::testing::ValuesIn(kCards),
                         [](const auto& info) { return info.param.name; });

TEST(VideoCard, TheStackHoldsOnlyThisSketchsCard)
{
    EXPECT_FALSE(showsVideoCard(VideoState{}, kHere));
    // Only the owner is set: owning a capture isn't enough for a card without processing, a kept
    // video or an error.
    VideoState recording;
    recording.owner = kHere;
    EXPECT_FALSE(showsVideoCard(recording, kHere)) << "a capture that records shows no card";
    EXPECT_TRUE(showsVideoCard(processing(0.2), kHere));
    EXPECT_FALSE(showsVideoCard(processing(0.2), kThere)) << "another sketch's capture";
    EXPECT_TRUE(showsVideoCard(kept(true), kHere));
    EXPECT_FALSE(showsVideoCard(kept(true, std::nullopt, kThere), kHere));
    // Restored at launch: the kept video is this sketch's while the capture has no owner.
    VideoState restored = kept(false, QStringLiteral("the last video's crop didn't finish"));
    // Leaves kHere only inside the kept video, which must be enough to match the sketch.
    restored.owner.reset();
    EXPECT_TRUE(showsVideoCard(restored, kHere));
    VideoState failed;
    failed.owner = kHere;
    failed.lastError = QStringLiteral("x");
    EXPECT_TRUE(showsVideoCard(failed, kHere));
    EXPECT_FALSE(showsVideoCard(failed, kThere));
}

TEST(VideoNotice, TabTextsFollowTheNotice)
{
    EXPECT_FALSE(videoNoticeTab(std::nullopt));
    const auto saved = videoNoticeTab(VideoState::Notice{true, QStringLiteral("SAVED TO VIDEOS"), false});
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (VideoNoticeTab{"VIDEO", "SAVED TO VIDEOS", false, "Video saved to the Videos folder"}));
    // For a failure the last text repeats the notice in lower case after "Video not saved: ".
    const auto off = videoNoticeTab(VideoState::Notice{false, QStringLiteral("CAN'T WRITE TO VIDEOS"), true});
    ASSERT_TRUE(off);
    EXPECT_EQ(*off,
              (VideoNoticeTab{"NOT SAVED", "CAN'T WRITE TO VIDEOS", true, "Video not saved: can't write to videos"}));
}

TEST(VideoPanel, TheLineIsTheReasonOfARefusedStartElseTheCaption)
{
    // Without a reason the caption stands and the flag is false; a reason is put after "DIDN'T
    // START — " and turns the flag on.
    EXPECT_EQ(videoPanelLine(std::nullopt),
              (VideoPanelLine{"recording starts the moment you hit START — the red status indicator shows while "
                              "capturing",
                              false}));
    EXPECT_EQ(videoPanelLine(QStringLiteral("Already recording.")),
              (VideoPanelLine{"DIDN'T START — Already recording.", true}));
}

struct ChromeCase {
    std::string name;
    bool owns, recording;
    int ui;
    bool minimalUI;
    VideoChrome expected;
};

void PrintTo(const ChromeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoChromeTable : public ::testing::TestWithParam<ChromeCase> {};

TEST_P(VideoChromeTable, FollowsTheUIRowOnlyWhileItsCaptureRecords)
{
    const ChromeCase& c = GetParam();
    EXPECT_EQ(videoChrome(c.owns, c.recording, c.ui, c.minimalUI), c.expected);
}

using B = VideoChrome::Bottom;
// The ui value counts only while owns and recording are both true: 0 leaves the bottom to
// minimalUI, 1 forces minimal, 2 leaves none. Rows with either flag false pass ui 2, so a value
// leaking through would show: with recording true it gives {false, none, true}, with recording
// false {true, full, false}.
const ChromeCase kChrome[] = {
    {"IdleFollowsZen", false, false, 2, true, {true, B::minimal, false}},
    {"IdleZenOffIsFull", false, false, 2, false, {true, B::full, false}},
    {"FullKeepsEverything", true, true, 0, false, {true, B::full, true}},
    {"FullWithZenIsMinimal", true, true, 0, true, {true, B::minimal, true}},
    {"MinimalHidesTheBarWhateverZenSays", true, true, 1, false, {false, B::minimal, true}},
    {"HiddenLeavesOnlyTheCanvas", true, true, 2, false, {false, B::none, true}},
    {"AnotherSketchsCaptureChangesNothing", false, true, 2, false, {true, B::full, false}},
    {"BackTheMomentTheStopBegins", true, false, 2, false, {true, B::full, false}},
};

INSTANTIATE_TEST_SUITE_P(Chrome, VideoChromeTable, ::testing::ValuesIn(kChrome),
                         [](const auto& info) { return info.param.name; });

} // namespace
