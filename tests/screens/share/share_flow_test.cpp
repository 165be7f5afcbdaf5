// The share and post wiring of the recording screen with the real session, store and poster:
// hand-overs between the sheets in virtual time, the post's render and its cancellation, the
// poster's changes that close and reopen sheets, the audio share and the sibling hand-off.
#include "screens/share/post_media_render.h"
#include "screens/share/sign_in_form.h"
#include "share_fixture.h"
#include "store/audio_files/audio_file.h"
#include "support/patience.h"

#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>
#include <QSignalSpy>
#include <QTest>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

class ShareFlow : public ::testing::Test, public ShareFixture {};

// Returns -1 for a file that cannot be opened, so a missing export fails the comparison with a
// frame count instead of crashing the test.
std::int64_t framesOf(const QString& path)
{
    auto file = AudioFile::open(path);
    return file ? (*file)->length() : -1;
}

// Lists the working folders that posts leave under the temporary folder. An empty list is how the
// tests see that a post cleaned up after itself.
QStringList postFolders(const QString& tmp)
{
    return QDir(tmp).entryList({"sorv-post-*"}, QDir::Dirs);
}

} // namespace

// Follows a first post from the share row through sign-in to the compose sheet. Each hand-over is
// checked at 349 ms and again 1 ms later, which pins the wait between two sheets at exactly 350
// ms.
TEST_F(ShareFlow, PostWithoutHandleSignsInThenComposes)
{
    openWithAudio("idea", 1.0);
    share->pickPost();
    time.advance(349ms);
    EXPECT_FALSE(share->showSocialSignIn());
    time.advance(1ms);
    EXPECT_TRUE(share->showSocialSignIn());
    EXPECT_EQ(share->signInReason(), "");
    EXPECT_EQ(presented, std::vector<QString>{"signIn"});

    // The fixture's scope starts with a null transport, so a test that really signs in has to
    // install the fake server's first.
    auto [server, transport] = FakeServer::make();
    QXSocial::setTransport(transport);
    SignInForm form;
    form.setReason(share->signInReason());
    // The spaces, the leading @ and the capitals are deliberate: the handle saved after signing in
    // is expected to be plain ann.test.
    form.setHandle(" @Ann.Test ");
    EXPECT_FALSE(form.canSignIn());
    form.setPassword(server->password);
    QSignalSpy signedIn(&form, &SignInForm::signedIn);
    form.signIn();
    EXPECT_TRUE(form.busy());
    EXPECT_FALSE(form.canSignIn()) << "one attempt at a time";
    // The sign-in answer comes through the event loop, so this waits in real time; moving the
    // virtual clock would not bring it.
    ASSERT_TRUE(signedIn.wait(kPatienceMs));
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(form.password(), "");
    EXPECT_EQ(server->sessions, 1);
    // The form stands alone here, so the test passes its success on to the controller by hand.
    // That closes the sign-in sheet and starts the wait for compose.
    share->signedIn();
    EXPECT_FALSE(share->showSocialSignIn());
    EXPECT_EQ(QXSocial::savedHandle(), "ann.test");

    time.advance(349ms);
    EXPECT_FALSE(share->showSocialCompose());
    time.advance(1ms);
    EXPECT_TRUE(share->showSocialCompose());
    EXPECT_EQ(poster.composeFor(), id());
    EXPECT_EQ(share->accountLine(), "posts as @ann.test · tagged #pellimar");
    EXPECT_EQ(share->sketchLine(), "idea · 0:01");

    // Signed in now, the next post goes to the compose sheet directly.
    share->sheetClosed("compose");
    EXPECT_EQ(poster.composeFor(), std::nullopt);
    share->pickPost();
    time.advance(350ms);
    EXPECT_TRUE(share->showSocialCompose());
}

// Runs three failing attempts through one form. After each, the reason is shown, the typed fields
// stay, no success signal is sent and the handle saved earlier is untouched.
TEST_F(ShareFlow, SignInFormShowsWhyAndKeepsItsFields)
{
    Settings::user()->setValue(QXSocial::kHandleKey, "kept.test");
    SignInForm form;
    EXPECT_EQ(form.handle(), "kept.test");
    form.setReason("sign in to bluesky first");
    EXPECT_EQ(form.problem(), "sign in to bluesky first");

    auto [server, transport] = FakeServer::make();
    QXSocial::setTransport(transport);
    struct Case {
        QString handle, password;
        bool refuse;
        QString problem;
    };
    // The first two attempts fail on the handle or the password. The third has the server's own
    // password and fails only when the keychain refuses to store it, so it gets a different
    // message.
    for (const Case& c : std::vector<Case>{{"   ", "pw", false, "handle or app password rejected"},
                                           {"ann.test", "not-it", false, "handle or app password rejected"},
                                           {"ann.test", server->password, true, "the keyring refused the password"}}) {
        SCOPED_TRACE(c.password.toStdString());
        keychain.refuseAdd = c.refuse;
        form.setHandle(c.handle);
        form.setPassword(c.password);
        // Holds for the blank handle too: three spaces are enough to enable the button, and the
        // attempt itself turns them down.
        EXPECT_TRUE(form.canSignIn());
        QSignalSpy signedIn(&form, &SignInForm::signedIn);
        form.signIn();
        // Waits for busy to drop, not for signedIn, because a failed attempt never sends that
        // signal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.busy(); }, kPatienceMs));
        EXPECT_EQ(form.problem(), c.problem) << transport->calls().join(",").toStdString();
        EXPECT_EQ(form.password(), c.password) << "the fields keep their text";
        EXPECT_EQ(signedIn.count(), 0);
        EXPECT_EQ(QXSocial::savedHandle(), "kept.test");
    }
}

// A post can find out only at the network that the account is not signed in. The compose sheet
// then has to give way to the sign-in sheet, carrying the reason across and keeping the caption.
TEST_F(ShareFlow, SignInFailureWhileComposingHandsOverToSignIn)
{
    openWithAudio("idea", 1.0);
    // A saved handle is enough for pickPost to choose the compose sheet, which lets the scripted
    // network be the one to report the missing sign-in.
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    share->pickPost();
    time.advance(350ms);
    ASSERT_TRUE(share->showSocialCompose());
    share->setCaption("first take");
    network->outcome = QXSocial::Failure::notSignedIn();

    share->startSocialPost(share->caption());
    EXPECT_EQ(share->stageName(), "rendering");
    EXPECT_TRUE(share->isWorking());
    render();
    ASSERT_TRUE(waitFor([&] { return !share->showSocialCompose(); }));

    EXPECT_EQ(poster.stage(), SocialPostStage::idle()) << "the failure is already cleared";
    EXPECT_EQ(share->signInReason(), "sign in to bluesky first");
    EXPECT_EQ(dismissed, std::vector<QString>{"compose"});
    EXPECT_EQ(poster.notice(), std::nullopt) << "the open compose sheet showed it instead";
    EXPECT_FALSE(share->showSocialSignIn());
    time.advance(350ms);
    EXPECT_TRUE(share->showSocialSignIn());
    share->sheetClosed("signIn");
    EXPECT_EQ(share->signInReason(), "");
    EXPECT_EQ(share->caption(), "first take") << "the draft survives for the retry";
    EXPECT_TRUE(postFolders(dir.filePath("tmp")).isEmpty());
}

// Closes the compose sheet at two stages of a post. During the render this gives the post up; once
// the upload has begun, the post carries on without the sheet.
TEST_F(ShareFlow, ClosingComposeCancelsARenderButNotAnUpload)
{
    openWithAudio("idea", 1.0);
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    share->pickPost();
    time.advance(350ms);

    // Rendering: closing cancels the render and frees the poster; nothing is posted.
    share->startSocialPost("one");
    time.advance(200ms); // past the settling wait: the audio is being prepared
    EXPECT_TRUE(share->postInFlight());
    share->sheetClosed("compose");
    EXPECT_FALSE(share->postInFlight());
    EXPECT_EQ(poster.stage(), SocialPostStage::idle());
    // Gives the cancelled render a full virtual second to go on, so the zero network calls below
    // show that it really stopped.
    render();
    EXPECT_EQ(network->calls, 0);
    EXPECT_TRUE(postFolders(dir.filePath("tmp")).isEmpty());

    // Uploading: closing leaves the post running; it lands with its notice.
    share->pickPost();
    time.advance(350ms);
    // The gate holds the network call open, so the uploading stage stays put for the checks until
    // the test releases it.
    network->gated = true;
    share->startSocialPost("two");
    render();
    ASSERT_EQ(poster.stage(), SocialPostStage::uploading());
    EXPECT_EQ(share->statusLine(), "POSTING TO #PELLIMAR · UPLOADING");
    // False although the upload is running: postInFlight was true during the render above and no
    // longer is after the hand-off to the poster.
    EXPECT_FALSE(share->postInFlight());
    share->sheetClosed("compose");
    EXPECT_EQ(poster.stage(), SocialPostStage::uploading());
    network->gate.release();
    ASSERT_TRUE(waitFor([&] { return poster.stage() == SocialPostStage::idle(); }));
    ASSERT_TRUE(poster.notice());
    EXPECT_EQ(poster.notice()->kind, SocialPostNotice::Case::posted);
    EXPECT_EQ(marks, std::vector<QString>{"first-drop"});

    const QXSocial::Drop& drop = network->last;
    EXPECT_EQ(drop.text, "two");
    EXPECT_EQ(drop.app, "sorv");
    // One second of audio, 48000 frames at 48000 Hz, gives 1000 ms.
    EXPECT_EQ(drop.durationMs, 1000);
    EXPECT_EQ(drop.aspect, QSizeF(1200, 630));
    EXPECT_TRUE(drop.media && drop.media->endsWith("/idea.m4a"));
    EXPECT_TRUE(drop.preview && drop.preview->endsWith("/preview.jpg"));
    // The folder may go a little after the poster turns idle, so its removal is waited for and not
    // checked at once.
    ASSERT_TRUE(waitFor([&] { return postFolders(dir.filePath("tmp")).isEmpty(); }));
}

TEST_F(ShareFlow, PostedNoticeClosesOnlyThisSketchsCompose)
{
    openWithAudio("idea", 1.0);
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    share->pickPost();
    time.advance(350ms);

    // Another sketch's post lands: this sheet stays.
    const QUuid other = QUuid::createUuid();
    // Takes the poster directly for a sketch that no controller here has open, which is what makes
    // this controller report busyElsewhere.
    ASSERT_TRUE(poster.begin(other));
    EXPECT_EQ(share->stageName(), "busyElsewhere");
    EXPECT_EQ(share->statusLine(), "ANOTHER SKETCH IS POSTING");
    poster.upload({}, dir.filePath("other-post"), other, "x", [] {});
    ASSERT_TRUE(waitFor([&] { return poster.notice().has_value(); }));
    EXPECT_TRUE(share->showSocialCompose());
    EXPECT_TRUE(dismissed.empty());

    share->startSocialPost("mine");
    render();
    ASSERT_TRUE(waitFor([&] { return !share->showSocialCompose(); }));
    EXPECT_EQ(dismissed, std::vector<QString>{"compose"});
    EXPECT_EQ(poster.noticeOwner(), id());
    EXPECT_EQ(poster.composeFor(), std::nullopt);
}

// The render has nothing to work on, so the post fails before any upload. The failure must reach
// the status line and the button label, and go away when the compose sheet is closed.
TEST_F(ShareFlow, SketchWithoutAudioFailsThePostAndLeavesNoFolder)
{
    openWithoutAudio();
    EXPECT_FALSE(share->hasAudio());
    share->startSocialPost("");
    render();
    EXPECT_EQ(poster.stage(), SocialPostStage::failed("this sketch has no audio yet"));
    EXPECT_EQ(share->failureLine(), "DIDN'T POST — this sketch has no audio yet");
    EXPECT_EQ(share->postLabel(), "RETRY");
    EXPECT_TRUE(postFolders(dir.filePath("tmp")).isEmpty());

    // Closing the sheet clears the failure; the share row shares nothing.
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    share->pickPost();
    time.advance(350ms);
    share->sheetClosed("compose");
    EXPECT_EQ(poster.stage(), SocialPostStage::idle());
    share->pickSystemShare();
    // Covers the full 350 ms hand-over with file work flushed on both sides, so a missing share is
    // not just one that has yet to arrive.
    settle(350ms);
    EXPECT_FALSE(share->exportShare());
}

TEST_F(ShareFlow, ReopenedFailedPostOpensTheRightSheetAtOnce)
{
    struct Case {
        QXSocial::Failure failure;
        const char* sheet;
    };
    // An offline failure can be retried as it is, so it reopens compose; rejected credentials need
    // the sign-in sheet first.
    for (const Case& c :
         {Case{QXSocial::Failure::offline(), "compose"}, Case{QXSocial::Failure::badCredentials(), "signIn"}}) {
        openWithAudio("idea", 1.0);
        network->outcome = c.failure;
        // No compose sheet is open, so the failure stays on the poster for reopen to find. With
        // the sheet open, a sign-in failure is cleared during the hand-over.
        share->startSocialPost("x");
        render();
        ASSERT_TRUE(waitFor([&] { return poster.stage().kind == SocialPostStage::Case::failed; }));
        presented.clear();
        poster.reopen(id());
        // The clock has not moved since reopen, so the sheet came without the 350 ms wait.
        // Clearing the list beforehand leaves only what reopen presented.
        EXPECT_EQ(presented, std::vector<QString>{c.sheet});
        EXPECT_EQ(poster.reopenID(), std::nullopt);
        share->sheetClosed(c.sheet);
        // The poster outlives each turn's controller, so its failure is cleared before the next
        // turn starts a post.
        poster.clearFailure(id());
    }
}

// Leaves three sheet hand-overs and a render pending, then destroys the controller. Their
// callbacks may still sit in the test's clock and work queue, and running them must neither touch
// the dead controller nor present a sheet.
TEST_F(ShareFlow, HandOversAfterTheScreenIsGoneAreDropped)
{
    openWithAudio("idea", 1.0);
    share->pickPost();
    share->pickSystemShare();
    share->pickVideo();
    share->startSocialPost("x");
    EXPECT_EQ(poster.stage(), SocialPostStage::rendering());
    share.reset();
    EXPECT_EQ(poster.stage(), SocialPostStage::idle()) << "a render nobody can close is cancelled";
    // Well past the 350 ms hand-over, so each pending one has had its chance to fire before the
    // checks.
    settle(1000ms);
    render();
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(network->calls, 0);
    EXPECT_TRUE(postFolders(dir.filePath("tmp")).isEmpty());
}

// Either way the file handed out lies in the private share folder under the sketch's name, never
// in the sketch's own folder.
TEST_F(ShareFlow, SystemShareTakesTheLoopRegionOrTheWholeSketch)
{
    struct Case {
        bool loop;
        double start, end;
        QString file;
        std::int64_t frames;
        bool logged;
    };
    // At 48000 Hz the region from 0.25 s to 0.5 s is 12000 frames and is exported under a loop
    // name. A region one frame long counts as no region: the whole 48000 frames go out and no
    // share.region entry is logged.
    const std::vector<Case> cases = {
        {false, 0, 0, "a-b-c.wav", 48000, false},
        {true, 0.25, 0.5, "a-b-c loop.wav", 12000, true},
        {true, 0.25, 0.25 + 1.0 / 48000, "a-b-c.wav", 48000, false},
    };
    for (const Case& c : cases) {
        openWithAudio("a/b:c", 1.0);
        session->loop().setLoop(c.loop, c.start, c.end);
        logs.clear();
        share->pickSystemShare();
        // Flushes the file work with the clock still, so the export can be ready while the sheet
        // is held back until 350 ms have passed.
        settle();
        EXPECT_FALSE(share->exportShare()) << "the share sheet waits for the hand-over";
        time.advance(350ms);
        ASSERT_TRUE(share->exportShare());
        const QString path = share->exportShare()->at(0).toLocalFile();
        // The slash and the colon in a/b:c cannot stay in a file name, so each becomes a dash.
        EXPECT_EQ(path, dir.filePath("tmp/" + c.file));
        EXPECT_EQ(framesOf(path), c.frames);
        // Canonical paths resolve symbolic links, so a link to the stored render would fail here
        // as well as the stored file itself.
        EXPECT_NE(QFileInfo(path).canonicalFilePath(), QFileInfo(store->wavPath(session->sketch())).canonicalFilePath());
        const bool logged = std::any_of(logs.begin(), logs.end(), [](auto& l) { return l.first == "share.region"; });
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(presented.back(), "exportShare");
        share->sheetClosed("exportShare");
        EXPECT_FALSE(share->exportShare());
    }
}

// Takes one controller through three states in turn: sibling app absent, app present with its
// folder, and app present without it. Each state must end in a different way for the user.
TEST_F(ShareFlow, SiblingHandOffAndItsFallbacks)
{
    // Not installed: the prompt at once, nothing written.
    openWithAudio("a/b:c", 1.0, 0.3f);
    share->openShareTargets();
    EXPECT_FALSE(share->vindleInstalled());
    share->pickVindle();
    EXPECT_TRUE(share->showVindleInstallPrompt());
    EXPECT_FALSE(QFileInfo::exists(vindleGroup + "/inbox"));
    share->sheetClosed("vindleInstall");

    // Installed: the normalised WAV lands in the inbox and the app is opened with its name.
    fakeLauncher.installed = true;
    share->openShareTargets();
    EXPECT_TRUE(share->vindleInstalled());
    share->pickVindle();
    settle();
    ASSERT_EQ(fakeLauncher.opened.size(), 1);
    // The link carries only the bare file name, so the file has to be in the inbox under exactly
    // that name.
    EXPECT_EQ(fakeLauncher.opened[0].toString(QUrl::FullyEncoded), "vindle://?file=a-b-c.wav");
    EXPECT_EQ(marks, std::vector<QString>{"to-vindle"});
    EXPECT_EQ(framesOf(vindleGroup + "/inbox/a-b-c.wav"), 48000);
    EXPECT_TRUE(QFileInfo::exists(store->wavPath(session->sketch()))) << "the stored render was written first";

    // Installed, but its group folder is not there: the share sheet with a copy of the stored WAV.
    vindleGroup.clear();
    // The controller asks for the group folder through a callback, so emptying the string takes
    // effect without building a new one.
    share->pickVindle();
    settle();
    // The clock has not moved since the pick, so this fallback sheet, unlike a picked system
    // share, does not wait 350 ms.
    ASSERT_TRUE(share->exportShare());
    EXPECT_EQ(share->exportShare()->at(0).toLocalFile(), dir.filePath("tmp/a-b-c.wav"));
    // Byte for byte the stored render, so the fallback hands out a plain copy and not the
    // normalised version.
    EXPECT_EQ(readFile(dir.filePath("tmp/a-b-c.wav")), readFile(store->wavPath(session->sketch())));
    EXPECT_EQ(logs.back().first, "vindle.export.fallback.share");
    // The sheet says why the sibling app did not get it.
    EXPECT_EQ(share->exportShareValue().toMap().value("note").toString(), "Not sent to Vindle: its folder is missing");
}

TEST_F(ShareFlow, SiblingHandOffOfANameFarOverTheFileNameLimit)
{
    // 300 ASCII and 100 CJK characters: the inbox file and the temporary it is written through
    // both fit, and the sibling app is opened with the file.
    for (const QString& name : {QString(300, QChar('n')), QString(100, QChar(0x97F3))}) {
        SCOPED_TRACE(name.left(2).toStdString());
        openWithAudio(name, 1.0, 0.3f);
        fakeLauncher.installed = true;
        fakeLauncher.opened.clear();
        // Called without openShareTargets first, so the hand-off does not depend on the targets
        // sheet having been opened.
        share->pickVindle();
        settle();
        ASSERT_EQ(fakeLauncher.opened.size(), 1) << "fell back to the share sheet";
        const QString file = QUrlQuery(fakeLauncher.opened[0]).queryItemValue("file", QUrl::FullyDecoded);
        // The limit counts UTF-8 bytes, not characters. The CJK character takes three bytes, so
        // 100 of them plus .wav come to 304 bytes, the same as the 300 ASCII letters with theirs.
        EXPECT_LE(file.toUtf8().size(), 255);
        // Shortening must keep a recognisable start and the extension. Sixty CJK characters take
        // 180 bytes, which fits within the 251 left beside .wav.
        EXPECT_TRUE(file.startsWith(name.left(60)) && file.endsWith(".wav")) << file.toStdString();
        EXPECT_EQ(framesOf(vindleGroup + "/inbox/" + file), 48000);
        EXPECT_FALSE(share->exportShare());
    }
}
