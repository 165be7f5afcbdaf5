// The help screen's rows and actions over the real stores: the found count, the newest version,
// what each row asks of the stores, the community address from the settings, and the items.

#include "screens/help/help_controller.h"
#include "screens/help/help_items.h"

#include "help_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Runs one controller over the fixture's stores. open() sets the stores up from the settings, so a
// test that needs other settings writes them first, calls open() again and then passes svc() to
// the controller it goes on with.
struct Help : ::testing::Test, test::HelpFixture {
    HelpController help;
    void SetUp() override
    {
        open();
        help.setServices(svc());
    }
};

TEST_F(Help, TrainingRowCountsFoundSteps)
{
    EXPECT_EQ(help.trainingSubtitle(),
              "Little lists of things to try. They tick themselves off as you do them — 0 of 8 so far.");
    // A step found while the screen is open (a MIDI action, say) raises the count at once.
    QSignalSpy changed(&help, &HelpController::trainingSubtitleChanged);
    // One mark gives one signal, and the subtitle read afterwards already holds the new count.
    training->mark("first-note");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(help.trainingSubtitle().endsWith("— 1 of 8 so far."));
    // first-note is marked a second time here. The total still ends at 8, so a step found twice
    // counts once.
    for (const QXTraining::Step& step : training->allSteps())
        training->mark(step.id);
    EXPECT_TRUE(help.trainingSubtitle().endsWith("— 8 of 8 so far."));
}

TEST_F(Help, DoneIdsOfNoStepAreNotCounted)
{
    // Two ids are stored but only zoom-in belongs to a step, so the row has to say 1 and not 2.
    // The value is written before open() so that the store finds it there.
    settings->setValue(QXTrainingStore::kDoneKey, QStringList{"zoom-in", "retired-step"});
    open();
    HelpController fresh;
    fresh.setServices(svc());
    EXPECT_TRUE(fresh.trainingSubtitle().endsWith("— 1 of 8 so far."));
}

TEST_F(Help, WhatsNewRowNamesTheNewestRelease)
{
    EXPECT_EQ(help.whatsNewSubtitle(), "What changed in 1.3.0.");

    // With no release notes there is no version to name, so the row falls back to a general line,
    // and opening it leaves nothing pending.
    open({});
    HelpController empty;
    empty.setServices(svc());
    EXPECT_EQ(empty.whatsNewSubtitle(), "What changed in this version.");
    empty.openWhatsNew(); // only the haptic
    EXPECT_FALSE(whatsNew->hasPending());
    EXPECT_EQ(haptics.softImpactCount(), 1);
}

TEST_F(Help, WhatsNewShowsTheNewestNotesAgain)
{
    // Already seen: nothing pending at start.
    settings->setValue(QXWhatsNewStore::kKey, "1.3.0");
    // The stored version equals the newest one, so the store starts with nothing pending, and
    // whatever is pending later comes from openWhatsNew alone.
    open();
    help.setServices(svc());
    ASSERT_FALSE(whatsNew->hasPending());
    help.openWhatsNew();
    ASSERT_TRUE(whatsNew->hasPending());
    EXPECT_EQ(whatsNew->pending()->version, "1.3.0");
    EXPECT_EQ(settings->value(QXWhatsNewStore::kKey).toString(), "1.3.0");
    // Showing the notes left the key at 1.3.0, so a write of the same value on dismissal could not
    // be seen. Setting it back to 1.2.0 makes it visible.
    settings->setValue(QXWhatsNewStore::kKey, "1.2.0"); // shows the dismissal writes it again
    whatsNew->dismiss();
    EXPECT_EQ(settings->value(QXWhatsNewStore::kKey).toString(), "1.3.0");
}

TEST_F(Help, TrainingRowTakesTheDiscoveryTabAway)
{
    training->mark("zoom-in");
    ASSERT_TRUE(training->tab());
    // One second into the 4.5 s, the hide is still 3.5 s away when the training is opened.
    advance(1.0);
    help.openTraining();
    EXPECT_FALSE(training->tab());
    EXPECT_TRUE(training->showing());
    // The 4.5 s hide was cancelled: nothing is left to fire.
    EXPECT_EQ(scheduler.pending(), 0u);
    // The spy starts after the tab has gone, so it would catch only a late hide. The 10 s that
    // follow go well past the 3.5 s that were left.
    QSignalSpy tab(&*training, &QXTrainingStore::tabChanged);
    advance(10);
    EXPECT_EQ(tab.count(), 0);
}

TEST_F(Help, SettingsOpensTheDemoAgainAfterClosing)
{
    // The second round is the real check: the flag has to rise again after the closing sheet has
    // set it to false.
    for (int round = 0; round < 2; ++round) {
        help.openSettings();
        EXPECT_TRUE(help.showSettings());
        help.setShowSettings(false); // the demo sheet closed
    }
    EXPECT_FALSE(help.showSettings());
}

TEST_F(Help, EveryActionTapsFirst)
{
    // Starts at -1, a number the counter cannot have, so an address that was never opened is told
    // apart from one opened before any tap.
    int tapsAtOpen = -1;
    HelpServices::Actions actions;
    // Notes the haptic count at the moment the address is opened. Community is the fourth action,
    // so a 4 shows that its own tap came before the opening; a 3 would mean that it came after.
    actions.openUrl = [&](const QUrl& url) {
        tapsAtOpen = haptics.softImpactCount();
        opened << url;
    };
    settings->setValue(HelpLinks::kCommunityKey, "https://chat.example.net/invite/abc");
    open(releaseNotes(), "1.3.0", actions);
    help.setServices(svc());
    EXPECT_TRUE(help.hasCommunity());
    help.openTraining();
    help.openWhatsNew();
    help.openSettings();
    help.openCommunity();
    EXPECT_EQ(haptics.softImpactCount(), 4);
    EXPECT_EQ(tapsAtOpen, 4);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://chat.example.net/invite/abc")});

    // Without an address there is no community to open: the row's line says so, and where to set one.
    settings->remove(HelpLinks::kCommunityKey);
    open(releaseNotes(), "1.3.0", actions);
    help.setServices(svc());
    EXPECT_FALSE(help.hasCommunity());
    QSignalSpy lineChanged(&help, &HelpController::communitySubtitleChanged);
    help.openCommunity();
    // The one address is from the first half of the test; this call added none.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(lineChanged.size(), 1);
    EXPECT_TRUE(help.communitySubtitle().startsWith("No server address is set"));
    EXPECT_TRUE(help.communitySubtitle().contains("sorv.link.community in " + settings->fileName()));
    // The line already says that no address is set, so a second try changes nothing and sends no
    // further signal.
    help.openCommunity();
    EXPECT_EQ(lineChanged.size(), 1);
}

TEST(HelpLinks, OnlyWebAddressesFromTheSettingsCount)
{
    test::TempDir dir;
    // A file in a temporary folder keeps the user's own settings out of the test.
    QSettings settings(dir.path() + "/links.ini", QSettings::IniFormat);
    const struct {
        const char* stored;
        bool used;
    } cases[] = {
        {"https://chat.example.net/invite/abc", true},
        {"http://127.0.0.1:8080/feed", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"not a url at all", false},
        {"https://", false},
    };
    for (const auto& c : cases) {
        settings.setValue(HelpLinks::kCommunityKey, QString::fromUtf8(c.stored));
        const QUrl community = HelpLinks::fromSettings(settings).community;
        EXPECT_EQ(community, c.used ? QUrl(c.stored) : QUrl()) << c.stored;
    }
}

TEST(HelpItems, InOrderWithTheFeedAddressesAndTheKeys)
{
    HelpLinks links;
    links.feed = QUrl("https://feed.example.net/pellimar");
    const std::vector<HelpItem> items = helpItems(links);
    QStringList titles;
    for (const HelpItem& item : items)
        titles << item.glyph + " " + item.title;
    EXPECT_EQ(titles,
              QStringList({"● RECORD", "↔ SCRUB", "◆ THE CURSOR", "↻ LOOP", "✦ PAINT", "◐ VIBE", "効 FX", "聞 MONITOR",
                           "✦ XY MIXER", "◎ AUDIO SETUP", "⌖ ZOOM", "↑ SHARE", "映 VIDEO", "入 IMPORT", "# #PELLIMAR",
                           "♪ MIDI", "⌨ KEYS"}));
    // Index 14 is the fifteenth item, #PELLIMAR, so moving an item in the list above means
    // changing this number too.
    EXPECT_TRUE(items[14].body.endsWith("The tag is the feed: https://feed.example.net/pellimar → FEED."));
    // Only the pages that are set are named.
    links.hashtag = QUrl("https://social.example.net/tag/pellimar");
    EXPECT_TRUE(helpItems(links)[14].body.endsWith("The tag is the feed: https://feed.example.net/pellimar → FEED, or "
                                                   "https://social.example.net/tag/pellimar."));
    // With no page set, the sentence stops after "feed" and leaves no colon or arrow behind.
    EXPECT_TRUE(helpItems(HelpLinks{})[14].body.endsWith("POSTING until it lands. The tag is the feed."));
    // Nothing in the texts points at another platform's features.
    for (const HelpItem& item : items)
        for (const char* word : {"Siri", "AirDrop", "AUv3", "keychain", "Photos", "Reduce Motion"})
            EXPECT_FALSE(item.body.contains(QLatin1String(word))) << item.title.toStdString() << ": " << word;
    // Nor at a touch screen: a desktop clicks, drags and turns the wheel; pinches and fingers are a
    // trackpad's.
    const QRegularExpression touch(QStringLiteral("\\b(tap|taps|tapping)\\b"), QRegularExpression::CaseInsensitiveOption);
    // There is no word boundary at the end, so "pinches" and "fingers" match as well. The pattern
    // before it lists whole words, which leaves a word such as "tape" alone.
    const QRegularExpression pinch(QStringLiteral("\\b(pinch|finger)"), QRegularExpression::CaseInsensitiveOption);
    for (const HelpItem& item : items) {
        EXPECT_FALSE(item.body.contains(touch)) << item.title.toStdString() << ": " << touch.match(item.body).captured().toStdString();
        // Splits at a full stop or semicolon only when a space follows, so a version such as 1.3.0
        // stays whole. The trackpad must be named in the same part: in "Use a trackpad. Pinch to
        // zoom." the second part would fail.
        for (const QString& sentence : item.body.split(QRegularExpression(QStringLiteral("[.;]\\s"))))
            EXPECT_TRUE(!sentence.contains(pinch) || sentence.contains(QLatin1String("trackpad")))
                << item.title.toStdString() << ": " << sentence.toStdString();
    }
}

TEST_F(Help, ItemsAreFixedButNewlyIdentified)
{
    HelpController other;
    other.setServices(svc());
    // An ASSERT, because the loop below reads 17 entries by index.
    ASSERT_EQ(help.items().size(), 17);
    for (int i = 0; i < 17; ++i) {
        const QVariantMap a = help.items()[i].toMap(), b = other.items()[i].toMap();
        EXPECT_EQ(a["body"], b["body"]);
        // Ids differ between controllers even for the same item, so they cannot be used to match
        // items of one controller with those of another.
        EXPECT_NE(a["id"], b["id"]);
    }
}

} // namespace
