// The share-targets, sign-in and compose sheets in an offscreen window, driven by synthetic
// clicks and typing through the sheet host stand-in: every file loads without a warning, the
// rows and buttons do what they say in each state, and each sheet is photographed.
#include "share_fixture.h"
#include "sheet_view.h"

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

QStringList gWarnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings.append(message);
}

class ShareSheets : public ::testing::Test, public ShareFixture {
protected:
    void SetUp() override
    {
        gWarnings.clear();
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join("\n").toStdString();
    }
    QtMessageHandler previous = nullptr;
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
        if (c.audio)
            openWithAudio("idea", 2.0);
        else
            openWithoutAudio();
        SheetView view(share.get());
        ASSERT_TRUE(view.click("shareButton"));
        ASSERT_EQ(view.sheet(), "shareTargets");
        if (!c.audio)
            view.shoot("share-targets-no-audio");
        const int before = registerShareQml().haptics.softImpactCount();
        view.click("shareTarget2");
        EXPECT_EQ(registerShareQml().haptics.softImpactCount() - before, c.impacts);
        time.advance(350ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.sheet(), c.next);
    }
}

TEST_F(ShareSheets, TargetsSheetNamesTheSiblingAsItIs)
{
    openWithAudio("idea", 2.0);
    fakeLauncher.installed = true;
    SheetView view(share.get());
    view.click("shareButton");
    view.shoot("share-targets");
    view.click("shareTarget0");
    settle();
    EXPECT_EQ(view.sheet(), "");
    EXPECT_EQ(fakeLauncher.opened.size(), 1);
}

TEST_F(ShareSheets, SignInSheetShowsTheReasonThenSignsIn)
{
    openWithAudio("idea", 2.0);
    SheetView view(share.get());
    view.click("shareButton");
    view.click("shareTarget2");
    time.advance(350ms);
    ASSERT_EQ(view.sheet(), "signIn");
    EXPECT_FALSE(view.find("problemLine")->isVisible()) << "an empty reason shows no line";
    view.type("handleField", "   ");
    view.type("passwordField", "pw");
    view.click("signInButton");
    EXPECT_EQ(view.find("problemLine")->property("text").toString(), "handle or app password rejected");
    view.shoot("sign-in");

    view.find("handleField")->setProperty("text", "");
    view.type("handleField", "Ann.Test");
    view.click("signInButton");
    EXPECT_EQ(view.sheet(), "");
    EXPECT_EQ(QXSocial::savedHandle(), "ann.test");
    time.advance(350ms);
    EXPECT_EQ(view.sheet(), "compose");
}

TEST_F(ShareSheets, ComposeSheetFollowsThePostsStage)
{
    openWithAudio("a sketch", 75.0);
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    SheetView view(share.get());
    view.click("shareButton");
    view.click("shareTarget2");
    time.advance(350ms);
    ASSERT_EQ(view.sheet(), "compose");
    EXPECT_EQ(view.find("sketchLine")->property("text").toString(), "a sketch · 1:15");
    view.type("captionField", "late night idea");
    EXPECT_EQ(share->caption(), "late night idea");
    view.shoot("compose");

    // Rendering: the working stack, the caption and SIGN OUT closed to input.
    network->gated = true;
    view.click("postButton");
    QTest::qWait(250); // the stage area's fade
    EXPECT_TRUE(view.find("workingStack")->isVisible());
    EXPECT_FALSE(view.find("captionField")->isEnabled());
    EXPECT_FALSE(view.find("postButton")->isVisible());
    EXPECT_FALSE(view.find("composeSheet")->property("escapeCloses").toBool());
    view.shoot("compose-rendering");
    render();
    ASSERT_EQ(share->stageName(), "uploading");
    EXPECT_EQ(view.find("statusLine")->property("text").toString(), "POSTING TO #PELLIMAR · UPLOADING");
    network->gate.release();
    ASSERT_TRUE(waitFor([&] { return view.sheet().isEmpty(); })) << "the posted notice closes the sheet";
    EXPECT_EQ(share->caption(), "") << "the posted caption's draft is gone";

    // A failure shows its line and RETRY; SIGN OUT forgets the account and closes.
    network->gated = false;
    network->outcome = QXSocial::Failure::offline();
    share->pickPost();
    time.advance(350ms);
    view.click("postButton");
    render();
    ASSERT_TRUE(waitFor([&] { return share->stageName() == "failed"; }));
    QTest::qWait(250);
    EXPECT_EQ(view.find("failureLine")->property("text").toString(), "DIDN'T POST — no connection");
    EXPECT_TRUE(view.find("postButton")->isVisible());
    view.shoot("compose-failed");
    view.click("signOutButton");
    EXPECT_EQ(view.sheet(), "");
    EXPECT_FALSE(QXSocial::savedHandle());
    EXPECT_EQ(share->stageName(), "idle") << "closing cleared the failure";
}
