#pragma once

// The real recording screen with its view on an offscreen window, a sketch with audio on it, and
// a poster whose network exchange the test scripts (or sends to a real server). Time and file
// work are the test's, as in ScreenFixture.

#include "../recording/screen_fixture.h"
#include "../recording/screen_view.h"
#include "platform/base/settings.h"
#include "screens/share/share_controller.h"
#include "share_fakes.h"
#include "social/qx_social_credentials.h"
#include "social/social_fakes.h"
#include "support/manual_scheduler.h"
#include "support/patience.h"

#include <QDir>

namespace sorv::test {

inline constexpr int kPostTarget = 2; // "→ #PELLIMAR", the third row of the share targets

struct ShareScreenFixture : ScreenFixture {
    MemoryKeychain keychain;
    // The server a sign-in asks (ann.test, with the password below).
    std::pair<std::shared_ptr<FakeServer>, std::shared_ptr<FakeTransport>> signInServer = FakeServer::make();
    std::unique_ptr<SocialTestScope> scope = std::make_unique<SocialTestScope>(signInServer.second, &keychain);
    std::shared_ptr<ScriptedNetwork> network = std::make_shared<ScriptedNetwork>();
    std::shared_ptr<ManualScheduler> noticeTimer = std::make_shared<ManualScheduler>();
    SocialPoster scripted{[n = network](const QXSocial::Drop& d) { return (*n)(d); }, noticeTimer};
    FakeLauncher launcher;
    std::unique_ptr<ScreenView> view;

    ShareScreenFixture()
    {
        postThrough = &scripted;
        signInServer.first->password = QStringLiteral("abcd-efgh-ijkl-mnop");
        share.launcher = &launcher;
        Settings::user()->remove(QXSocial::kHandleKey);
        Settings::user()->remove(SocialPoster::kDraftsKey);
    }

    ~ShareScreenFixture()
    {
        // The screen lets go of the poster as it goes; both go before the poster does.
        view.reset();
        screen.reset();
        network->gated = false;
        network->gate.release(8);
        scripted.waitForPendingPost(10000);
    }

    // A stored sketch of `seconds` of audio, its screen open and shown, the tape read.
    RecordingScreenController& openWithAudio(const QString& name, double seconds = 1.0)
    {
        SorvRecording sketch = newSketch();
        sketch.name = name;
        sketch.lengthSamples = std::int64_t(seconds * 48000);
        EXPECT_TRUE(store->save(sketch));
        writeTapeFile(sketch.id, sketch.lengthSamples, 2);
        open(sketch);
        offloaded.flush();
        view = std::make_unique<ScreenView>(*screen, QSize(900, 640));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view->view));
        return *screen;
    }

    QString sheet() const { return screen->sheets().presentedSheet(); }
    // How many sessions sign-ins have asked the server for.
    qsizetype sessionAsks() const { return signInServer.second->calls().count("com.atproto.server.createSession"); }
    // Waits until the sign-in sheet has closed (signed in) or shows `problem`.
    // Whether the sign-in sheet's attempt is still out (false without the sheet).
    bool signingIn() const
    {
        for (const QObject* object : view->root->findChildren<QObject*>())
            if (object->inherits("sorv::SignInForm") && object->property("busy").toBool())
                return true;
        return false;
    }
    // Waits until the attempt is answered: the sheet gone, or `problem` in its problem line (which
    // may still show the last attempt's while the next one is out).
    bool signInAnswered(const QString& problem = {})
    {
        return QTest::qWaitFor(
            [&] {
                if (signingIn())
                    return false;
                if (problem.isEmpty())
                    return sheet() != "signIn";
                QQuickItem* line = view->find("problemLine");
                return line && line->property("text").toString() == problem;
            },
            sorv::test::kPatienceMs);
    }
    QUuid id() const { return screen->sketchId(); }

    // The top bar's share button, then a row of the share targets.
    void pickTarget(int row)
    {
        ASSERT_TRUE(view->click("topBar.share"));
        ASSERT_EQ(sheet(), "shareTargets");
        ASSERT_TRUE(view->click(QStringLiteral("shareTarget%1").arg(row)));
        ASSERT_EQ(sheet(), "");
    }

    void openCompose(const QString& caption)
    {
        Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
        pickTarget(kPostTarget);
        time.advance(std::chrono::milliseconds(350));
        ASSERT_EQ(sheet(), "compose");
        ASSERT_TRUE(view->type("captionField", caption));
    }

    // Runs the render's waits and file work up to its hand-off or failure.
    void render()
    {
        for (int i = 0; i < 5; ++i) {
            offloaded.flush();
            time.advance(std::chrono::milliseconds(200));
        }
        offloaded.flush();
    }

    QStringList postFolders() const { return QDir(dir.filePath("tmp")).entryList({"sorv-post-*"}, QDir::Dirs); }
};

} // namespace sorv::test
