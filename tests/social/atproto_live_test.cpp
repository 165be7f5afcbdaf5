// Posting against a real AT Protocol server and PLC directory on 127.0.0.1 (the rig in
// scripts/rigs/30-atproto.sh): what lands in the repository, what a second post asks of the
// server, and the failures a user meets.
#include "atproto_rig.h"
#include "platform/keychain/keychain.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"
#include "social/qx_social_drop.h"
#include "social/social_poster.h"
#include "social_fakes.h"
#include "support/missing_server.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;

namespace {

// Passes every request to the real network and keeps a copy of each request and reply.
class RecordingTransport final : public SocialTransport {
public:
    HttpReply send(const HttpRequest& request) override
    {
        HttpReply reply = inner_.send(request);
        QMutexLocker lock(&mutex_);
        log_.append({request, reply});
        return reply;
    }
    QList<std::pair<HttpRequest, HttpReply>> log() const
    {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    QStringList calls() const
    {
        QStringList out;
        for (const auto& [r, _] : log())
            out.append(r.url.path().section('/', -1));
        return out;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        log_.clear();
    }

private:
    NetworkTransport inner_;
    mutable QMutex mutex_;
    QList<std::pair<HttpRequest, HttpReply>> log_;
};

// Everything written to standard output (where the event log goes) while it lives.
class CapturedOutput {
public:
    CapturedOutput() : file_(dir_.file("stdout.txt"))
    {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int fd = ::open(file_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~CapturedOutput() { restore(); }
    QByteArray text()
    {
        restore();
        return readFile(file_);
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        saved_ = -1;
    }
    TempDir dir_;
    QString file_;
    int saved_ = -1;
};

class LiveServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<AtprotoRig> found = AtprotoRig::fromEnvironment();
        if (!found)
            SORV_MISSING_SERVER(kNoAtprotoRig);
        rig = *found;
        pds = rig.pds;
        handle = rig.handle;
        password = rig.password;

        const QXSocial::Config c = rig.config();
        collection = c.serviceName + ".drop";
        // The real Secret Service when the rig runs one, else a keychain in memory.
        const bool secretService = secretServiceRunning();
        scope = std::make_unique<SocialTestScope>(transport, secretService ? nullptr : &memoryKeychain, c);
        QXSocial::signIn(handle, password);

        QImage card(600, 315, QImage::Format_RGB32);
        card.fill(QColor(200, 60, 40));
        ASSERT_TRUE(card.save(dir.file("preview.jpg"), "JPEG", 85));
        ASSERT_TRUE(QFile::copy(fixturePath("social/idea.m4a"), dir.file("Idea.m4a")));
    }
    void TearDown() override
    {
        if (scope)
            QXSocial::signOut();
    }

    QXSocial::Drop drop(const QString& caption)
    {
        QXSocial::Drop d;
        d.kind = QXSocial::Kind::audio;
        d.app = "Sorv";
        d.text = caption;
        d.media = dir.file("Idea.m4a");
        d.preview = dir.file("preview.jpg");
        d.aspect = QSizeF(600, 315);
        d.durationMs = 500;
        return d;
    }

    QJsonObject getRecord(const QString& uri) { return rig.record(uri); }

    QByteArray getBlob(const QString& did, const QJsonObject& blob)
    {
        HttpRequest r;
        r.method = "GET";
        r.url = QUrl(pds + "/xrpc/com.atproto.sync.getBlob?did=" + did +
                     "&cid=" + blob.value("ref").toObject().value("$link").toString());
        const HttpReply reply = NetworkTransport().send(r);
        EXPECT_EQ(reply.status, 200);
        return reply.body;
    }

    QJsonObject uploadedBlob(int i)
    {
        QList<QJsonObject> blobs;
        for (const auto& [r, reply] : transport->log())
            if (r.url.path().endsWith("uploadBlob"))
                blobs.append(QJsonDocument::fromJson(reply.body).object().value("blob").toObject());
        return blobs.value(i);
    }

    std::optional<Failure> postFailure(const QXSocial::Drop& d)
    {
        return failureOf([&] { QXSocial::post(d); });
    }

    AtprotoRig rig;
    QString pds, handle, password, collection;
    TempDir dir;
    MemoryKeychain memoryKeychain;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::unique_ptr<SocialTestScope> scope;
};

} // namespace

TEST_F(LiveServer, PostsADropAndItsFeedPost)
{
    const QXSocial::Posted posted = QXSocial::post(drop("é #x"));
    EXPECT_EQ(posted.handle, handle);
    const QString did = rig.did;
    EXPECT_TRUE(posted.dropURI.startsWith("at://" + did + "/" + collection + "/"));
    EXPECT_TRUE(posted.postURI.startsWith("at://" + did + "/app.bsky.feed.post/"));

    const QJsonObject dropRecord = getRecord(posted.dropURI).value("value").toObject();
    EXPECT_EQ(dropRecord.value("$type"), collection);
    EXPECT_EQ(dropRecord.value("kind"), "audio");
    EXPECT_EQ(dropRecord.value("app"), "Sorv");
    EXPECT_EQ(dropRecord.value("text"), "é #x");
    EXPECT_EQ(dropRecord.value("durationMs"), 500);
    EXPECT_EQ(dropRecord.value("aspectRatio"), QJsonObject({{"width", 600}, {"height", 315}}));
    EXPECT_EQ(dropRecord.value("media"), uploadedBlob(0));
    EXPECT_EQ(dropRecord.value("preview"), uploadedBlob(1));
    EXPECT_EQ(getBlob(did, uploadedBlob(0)), readFile(dir.file("Idea.m4a")));
    EXPECT_EQ(getBlob(did, uploadedBlob(1)), readFile(dir.file("preview.jpg")));

    const QJsonObject feedPost = getRecord(posted.postURI).value("value").toObject();
    // No site of the maker's is set: the post carries its tags but no link and no card, and
    // embeds the still as its image, described.
    EXPECT_EQ(feedPost.value("text"), "é #x\n\n#pellimar");
    const QJsonArray facets = feedPost.value("facets").toArray();
    ASSERT_EQ(facets.size(), 2);
    const auto index = [&](int i) {
        const QJsonObject ix = facets.at(i).toObject().value("index").toObject();
        return std::pair(ix.value("byteStart").toInt(), ix.value("byteEnd").toInt());
    };
    EXPECT_EQ(index(0), std::pair(3, 5));
    EXPECT_EQ(index(1), std::pair(7, 16));
    const QJsonObject still{{"image", uploadedBlob(1)},
                            {"alt", "a still of Sorv's canvas for a sound drop: é #x"},
                            {"aspectRatio", QJsonObject{{"width", 600}, {"height", 315}}}};
    EXPECT_EQ(feedPost.value("embed"),
              QJsonObject({{"$type", "app.bsky.embed.images"}, {"images", QJsonArray{still}}}));
    EXPECT_TRUE(posted.dropPageURL().isEmpty());
}

TEST_F(LiveServer, SecondPostReusesTheSessionAndLogsNoSecret)
{
    QXSocial::post(drop("first"));
    const QJsonObject session = [&] {
        for (const auto& [r, reply] : transport->log())
            if (r.url.path().endsWith("createSession"))
                return QJsonDocument::fromJson(reply.body).object();
        return QJsonObject();
    }();
    ASSERT_TRUE(session.contains("accessJwt"));
    transport->clear();

    // The second post goes through the poster, as in the app, with the event log captured.
    CapturedOutput output;
    SocialPoster poster;
    const QUuid id = QUuid::createUuid();
    bool done = false;
    ASSERT_TRUE(poster.begin(id));
    const QString folder = dir.file("post-folder");
    QDir().mkpath(folder);
    poster.upload(drop("second"), folder, id, "second", [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done || poster.stage() != SocialPostStage::uploading(); }, 60000));
    const QByteArray log = output.text();
    ASSERT_TRUE(done) << poster.stage().message.toStdString();

    EXPECT_EQ(transport->calls(),
              (QStringList{"com.atproto.repo.uploadBlob", "com.atproto.repo.uploadBlob",
                           "com.atproto.repo.createRecord", "com.atproto.repo.createRecord"}));
    ASSERT_TRUE(poster.notice());
    EXPECT_EQ(poster.notice()->kind, SocialPostNotice::Case::posted);
    EXPECT_TRUE(log.contains("social.post")) << log.toStdString();
    EXPECT_FALSE(log.contains(password.toUtf8()));
    EXPECT_FALSE(log.contains(session.value("accessJwt").toString().toUtf8()));
    EXPECT_FALSE(log.contains(session.value("refreshJwt").toString().toUtf8()));
}

TEST_F(LiveServer, WrongPasswordIsRefusedAtSignInAndAsksToSignInAtPost)
{
    // Signing in with it: the server refuses it, and the signed-in account stays as it was.
    const std::optional<QString> stored = QXSocial::loadPassword(handle);
    EXPECT_EQ(failureOf([&] { QXSocial::signIn(handle, "not-the-password"); }), QXSocial::Failure::badCredentials());
    EXPECT_EQ(QXSocial::loadPassword(handle), stored);

    // A stored password the server no longer takes shows at the post.
    QXSocial::storeCredentials(handle, "not-the-password");
    CapturedOutput output;
    SocialPoster poster;
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(poster.begin(id));
    poster.upload(drop("never"), dir.file("none"), id, "never", [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster.stage().kind == SocialPostStage::Case::failed; }, 60000));
    EXPECT_EQ(poster.stage(), SocialPostStage::failed("handle or app password rejected"));
    EXPECT_TRUE(poster.needsSignIn());
    EXPECT_EQ(poster.notice(), SocialPostNotice::failed("handle or app password rejected", true));
    const QByteArray log = output.text();
    EXPECT_TRUE(log.contains("social.post.failed"));
    EXPECT_FALSE(log.contains("not-the-password"));
}

TEST_F(LiveServer, OversizedFilesFailClearly)
{
    writeFile(dir.file("preview.jpg"), QByteArray(1'000'001, 'j'));
    EXPECT_EQ(postFailure(drop("big preview")), Failure::previewTooBig(1'000'001));
    EXPECT_EQ(postFailure(drop("big preview"))->errorDescription(),
              "preview is 1000 kB — bluesky embeds it, keep it under 1 MB");
    EXPECT_FALSE(transport->calls().contains("com.atproto.repo.uploadBlob"));

    // Media beyond the server's blob limit (the rig sets 2,000,000 bytes).
    QImage card(600, 315, QImage::Format_RGB32);
    card.fill(Qt::black);
    card.save(dir.file("preview.jpg"), "JPEG");
    writeFile(dir.file("Idea.m4a"), QByteArray(2'500'000, 'm'));
    EXPECT_EQ(postFailure(drop("big media")), Failure::server("file is 2.5 MB — too big for the server"));
}

TEST_F(LiveServer, AnAccountSignedInByTheToolIsTheOneTheNextPostGoesTo)
{
    // The tool keeps the password in the desktop's keyring, where this process looks too.
    if (!secretServiceRunning())
        SORV_MISSING_SERVER(kNoSecretServiceRig);
    storeSocialConfig(QXSocial::config());
    // Signed in here, one post made: its session is the cached one.
    EXPECT_EQ(QXSocial::post(drop("as the rig's account")).handle, handle);

    // A second account on the server, signed in from the terminal.
    const AtprotoAccount walker = rig.createAccount("walker");
    ASSERT_FALSE(walker.did.isEmpty());
    ASSERT_EQ(runPostTool(SORV_POST_TOOL, {"sign-in", "--handle", walker.handle}, walker.password.toUtf8() + "\n"), 0);
    EXPECT_EQ(QXSocial::savedHandle(), walker.handle);

    // The post goes to the account the app now shows.
    const QXSocial::Posted posted = QXSocial::post(drop("as the account signed in since"));
    EXPECT_EQ(posted.handle, walker.handle);
    EXPECT_TRUE(posted.dropURI.startsWith("at://" + walker.did + "/")) << posted.dropURI.toStdString();
    EXPECT_TRUE(posted.postURI.startsWith("at://" + walker.did + "/")) << posted.postURI.toStdString();

    // Signed out from the terminal: no post goes out on the session left behind.
    ASSERT_EQ(runPostTool(SORV_POST_TOOL, {"sign-out"}), 0);
    EXPECT_EQ(postFailure(drop("signed out")), Failure::notSignedIn());
}
