// The share-targets, sign-in and compose sheets on the real recording screen's view, driven by
// synthetic clicks and typing: the sheets load without a warning, and their rows and buttons do
// what they say in each state.
#include "share_screen_fixture.h"
#include "social/qx_social_config.h"
#include "support/overlay_items.h"
#include "support/patience.h"
#include "support/qml_warnings.h"

#include <QFont>
#include <QFontMetricsF>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

class ShareSheets : public ::testing::Test, public ShareScreenFixture {
protected:
    void TearDown() override { EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString(); }
    // A new sketch that never recorded, its screen open and shown.
    void openWithoutAudio()
    {
        open(newSketch());
        view = std::make_unique<ScreenView>(*screen, QSize(900, 640));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view->view));
    }
    void openTargets()
    {
        ASSERT_TRUE(view->click("topBar.share"));
        ASSERT_EQ(sheet(), "shareTargets");
    }

    QmlWarnings warnings;
};

} // namespace

TEST_F(ShareSheets, TargetRowsActOnlyWithAudio)
{
    struct Case {
        bool audio;
        int impacts;
        QString next; // the sheet after choosing "→ #PELLIMAR" and the hand-over
    };
    for (const Case& c : {Case{false, 0, "shareTargets"}, Case{true, 1, "signIn"}}) {
        SCOPED_TRACE(c.audio ? "audio" : "no audio");
        view.reset();
        screen.reset();
        if (c.audio) {
            openWithAudio("idea", 2.0);
            openTargets();
        } else {
            openWithoutAudio();
            // The top bar's share button is dimmed and takes no press without audio; the
            // sheet, shown anyway, takes none either.
            EXPECT_FALSE(view->click("topBar.share") && sheet() == "shareTargets");
            screen->sheets().present("shareTargets");
            ASSERT_EQ(sheet(), "shareTargets");
            view->shoot("share-targets-no-audio");
        }
        const int before = screenQmlHaptics().softImpactCount();
        view->click(QStringLiteral("shareTarget%1").arg(kPostTarget));
        EXPECT_EQ(screenQmlHaptics().softImpactCount() - before, c.impacts);
        time.advance(350ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet(), c.next);
    }
}

TEST_F(ShareSheets, TargetsSheetHandsTheSketchToTheSiblingWhenItIsThere)
{
    launcher.installed = true;
    openWithAudio("idea", 2.0);
    openTargets();
    view->click("shareTarget0");
    offloaded.flush();
    time.advance(350ms);
    EXPECT_EQ(sheet(), "");
    EXPECT_FALSE(screen->share().showVindleInstallPrompt());
    EXPECT_EQ(launcher.opened.size(), 1);

    // Without it, the alert says so at once.
    launcher.installed = false;
    openTargets();
    view->click("shareTarget0");
    EXPECT_TRUE(view->shows("vindleAlert"));
}

TEST_F(ShareSheets, SignInSheetShowsTheReasonThenSignsIn)
{
    openWithAudio("idea", 2.0);
    pickTarget(kPostTarget);
    time.advance(350ms);
    ASSERT_EQ(sheet(), "signIn");
    EXPECT_FALSE(view->find("problemLine")->isVisible()) << "an empty reason shows no line";
    view->type("handleField", "   ");
    view->type("passwordField", "pw");
    view->click("signInButton");
    ASSERT_TRUE(signInAnswered("handle or app password rejected"));
    EXPECT_EQ(sessionAsks(), 0) << "an empty handle never reaches the server";

    // A password the server refuses is refused here, not at the post, and nothing is kept.
    view->find("handleField")->setProperty("text", "");
    view->type("handleField", "Ann.Test");
    view->click("signInButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionAsks() == 1; }, kPatienceMs));
    ASSERT_TRUE(signInAnswered("handle or app password rejected"));
    EXPECT_EQ(sheet(), "signIn");
    EXPECT_FALSE(QXSocial::isSignedIn());
    EXPECT_TRUE(keychain.items.empty());

    view->find("passwordField")->setProperty("text", "");
    view->type("passwordField", "abcd-efgh-ijkl-mnop");
    view->click("signInButton");
    ASSERT_TRUE(signInAnswered());
    EXPECT_EQ(sheet(), "");
    EXPECT_EQ(QXSocial::savedHandle(), "ann.test");
    time.advance(350ms);
    EXPECT_EQ(sheet(), "compose");
}

// Every character typed shows: the field is drawn whole, so an "_" (which DejaVu Sans Mono draws
// below its other glyphs) isn't lost. A field with "_" and one with " " in its place must look
// different.
TEST_F(ShareSheets, TheCaptionShowsEveryCharacterTyped)
{
    openWithAudio("a sketch", 2.0);
    openCompose("#uber_2");
    ASSERT_EQ(screen->share().caption(), "#uber_2");
    QQuickItem* field = view->find("captionField");
    // "#uber_" alone, with the field's own font and padding, and no cursor.
    field->setFocus(false);
    const QFontMetricsF metrics(field->property("font").value<QFont>());
    const double padding = field->property("leftPadding").toDouble();
    const QRectF whole = sceneRect(field);
    const QRect place = QRectF(whole.topLeft(), QSizeF(padding + 6 * metrics.horizontalAdvance('x'), whole.height()))
                            .toAlignedRect();
    const auto picture = [&] {
        QCoreApplication::processEvents();
        return view->view.grabWindow().copy(place);
    };
    const QImage underscore = picture();
    view->shoot("share-compose-underscore");
    screen->share().setCaption("#uber 2");
    EXPECT_NE(picture(), underscore) << "the \"_\" of \"#uber_2\" isn't drawn";
}

// The sheet says what the feed will show: the still alone without a site, the take played
// through the drop's page with one.
TEST_F(ShareSheets, TheComposeSheetSaysWhatTheFeedShows)
{
    openWithAudio("a sketch", 2.0);
    QXSocial::Config config = QXSocial::config();
    config.site = "";
    QXSocial::setConfigOverride(config);
    openCompose("");
    const QString shown = view->find("aboutLine")->property("text").toString();
    EXPECT_TRUE(shown.endsWith("bluesky shows the still with your words; the take stays in the record."))
        << shown.toStdString();
    view->shoot("share-compose-without-site");

    config.site = "https://site.fake.test";
    QXSocial::setConfigOverride(config);
    EXPECT_TRUE(screen->share().aboutLine().endsWith("bluesky shows the still, the feed plays the take."))
        << screen->share().aboutLine().toStdString();
}

TEST_F(ShareSheets, ComposeSheetFollowsThePostsStage)
{
    openWithAudio("a sketch", 75.0);
    openCompose("late night idea");
    EXPECT_EQ(view->find("sketchLine")->property("text").toString(), "a sketch · 1:15");
    EXPECT_EQ(screen->share().caption(), "late night idea");

    // Rendering: the working stack, the caption and SIGN OUT closed to input.
    network->gated = true;
    view->click("postButton");
    // The stage area's fade.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->find("workingStack")->isVisible() && !view->find("postButton")->isVisible(); }, kPatienceMs));
    EXPECT_FALSE(view->find("captionField")->isEnabled());
    EXPECT_FALSE(view->find("postButton")->isVisible());
    EXPECT_FALSE(view->find("composeSheet")->property("escapeCloses").toBool());
    view->shoot("share-compose-rendering");
    render();
    ASSERT_EQ(screen->share().stageName(), "uploading");
    EXPECT_EQ(view->find("statusLine")->property("text").toString(), "POSTING TO #PELLIMAR · UPLOADING");
    network->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet().isEmpty(); }, kPatienceMs)) << "the posted notice closes the sheet";
    EXPECT_EQ(screen->share().caption(), "") << "the posted caption's draft is gone";

    // A failure shows its line and RETRY; SIGN OUT forgets the account and closes.
    network->gated = false;
    network->outcome = QXSocial::Failure::offline();
    pickTarget(kPostTarget);
    time.advance(350ms);
    ASSERT_EQ(sheet(), "compose");
    view->click("postButton");
    render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->share().stageName() == "failed"; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->find("postButton")->isVisible(); }, kPatienceMs));
    EXPECT_EQ(view->find("failureLine")->property("text").toString(), "DIDN'T POST — no connection");
    view->shoot("share-compose-failed");
    view->click("signOutButton");
    EXPECT_EQ(sheet(), "");
    EXPECT_FALSE(QXSocial::savedHandle());
    EXPECT_EQ(screen->share().stageName(), "idle") << "closing cleared the failure";
}
