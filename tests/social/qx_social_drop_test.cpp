// QXSocial::post against a scripted server: the records it writes, the order of the exchange,
// and what it does when something goes wrong.
#include "social/qx_social_credentials.h"
#include "social/qx_social_drop.h"
#include "social_fakes.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;

namespace {

// Runs QXSocial::post end to end and checks the two records it writes: the drop itself, then a
// feed post that points to it. SetUp signs in first, so a session is cached and the sign-in's
// three requests are already recorded when a test begins. Tests then alter the drop, the config or
// the server's fault hook, and read the outcome from the server's created and deleted lists and
// the transport's calls. Limits on files and captions must stop a post before its first upload,
// while later failures must leave no drop record behind.
class DropPost : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::tie(server, transport) = FakeServer::make();
        // The order matters: the scope needs the transport made above, and signIn needs the scope
        // in place to reach it.
        scope = std::make_unique<SocialTestScope>(transport, &keychain);
        QXSocial::signIn("ann.test", server->password);
        // The two sizes differ so that the blobs can be told apart later: the server's refs carry
        // them, as in "bafk3000" and "bafk2000".
        writeFile(dir.file("Idea.m4a"), QByteArray(3000, 'a'));
        writeFile(dir.file("preview.jpg"), QByteArray(2000, 'j'));
    }

    // A drop that posts successfully as it stands. Tests change one or two fields, so a failure
    // can be traced to that change.
    QXSocial::Drop audioDrop(const QString& caption)
    {
        QXSocial::Drop d;
        d.kind = QXSocial::Kind::audio;
        d.app = "Sorv";
        d.text = caption;
        d.media = dir.file("Idea.m4a");
        d.preview = dir.file("preview.jpg");
        return d;
    }

    // Gives nullopt when the post succeeds, so one helper serves both outcomes.
    std::optional<Failure> postFailure(const QXSocial::Drop& d)
    {
        return failureOf([&] { QXSocial::post(d); });
    }

    // After one successful post, index 0 is the drop record and index 1 the feed post. Tests that
    // post more than once clear the created list first to keep these indices true.
    QJsonObject createdRecord(int i) const { return server->created.at(i).value("record").toObject(); }

    TempDir dir;
    MemoryKeychain keychain;
    std::shared_ptr<FakeServer> server;
    std::shared_ptr<FakeTransport> transport;
    // Declared last so that it is destroyed first, while the keychain and transport it was given
    // still exist.
    std::unique_ptr<SocialTestScope> scope;
};

// Requires UTC with milliseconds. The date takes 10 characters, the T one, the time with
// milliseconds 12 and the Z one, which makes 24, so a value without milliseconds fails on its
// length.
bool isTimestamp(const QJsonValue& v)
{
    const QString s = v.toString();
    return QDateTime::fromString(s, Qt::ISODateWithMs).isValid() && s.endsWith('Z') && s.size() == 24;
}

} // namespace

TEST_F(DropPost, WritesTheDropRecordAndItsFeedPost)
{
    // The é takes two bytes in UTF-8 but counts as one character, which shifts the byte offsets
    // checked below. The outer whitespace must not reach either record.
    QXSocial::Drop d = audioDrop("  é #x \n");
    // Fractions are cut off, not rounded: 1200.9 becomes 1200 and 630.2 becomes 630.
    d.aspect = QSizeF(1200.9, 630.2);
    d.durationMs = 4321;
    const QXSocial::Posted posted = QXSocial::post(d);

    // The first three calls belong to SetUp's sign-in. The blobs go up before the record that
    // refers to them, and the drop record is created before the feed post, which links to its key.
    EXPECT_EQ(transport->calls(),
              (QStringList{"com.atproto.identity.resolveHandle", "/did:plc:ann", "com.atproto.server.createSession",
                           "com.atproto.repo.uploadBlob", "com.atproto.repo.uploadBlob",
                           "com.atproto.repo.createRecord", "com.atproto.repo.createRecord"}));
    EXPECT_EQ(headerOf(transport->requests().at(3), "Content-Type"), "audio/mp4");
    EXPECT_EQ(headerOf(transport->requests().at(4), "Content-Type"), "image/jpeg");

    ASSERT_EQ(server->created.size(), 2);
    EXPECT_EQ(server->created.at(0).value("collection"), "test.sorv.social.drop");
    // createdAt changes with each run, so take() removes it while it is checked, and the rest can
    // be compared as a whole object. An unexpected extra field then fails the test too.
    QJsonObject drop = createdRecord(0);
    EXPECT_TRUE(isTimestamp(drop.take("createdAt")));
    const QJsonObject mediaBlob{
        {"$type", "blob"}, {"ref", QJsonObject{{"$link", "bafk3000"}}}, {"mimeType", "audio/mp4"}, {"size", 3000}};
    const QJsonObject previewBlob{
        {"$type", "blob"}, {"ref", QJsonObject{{"$link", "bafk2000"}}}, {"mimeType", "image/jpeg"}, {"size", 2000}};
    EXPECT_EQ(drop,
              (QJsonObject{{"$type", "test.sorv.social.drop"},
                           {"kind", "audio"},
                           {"app", "Sorv"},
                           {"text", "é #x"},
                           {"media", mediaBlob},
                           {"preview", previewBlob},
                           {"aspectRatio", QJsonObject{{"width", 1200}, {"height", 630}}},
                           {"durationMs", 4321}}));

    EXPECT_EQ(server->created.at(1).value("collection"), "app.bsky.feed.post");
    QJsonObject feed = createdRecord(1);
    EXPECT_TRUE(isTimestamp(feed.take("createdAt")));
    // The drop's URI travels as a query value with its colons, slashes and even dots escaped.
    const QString page =
        "https://site.fake.test/drop/?at=at%3A%2F%2Fdid%3Aplc%3Aann%2Ftest%2Esorv%2Esocial%2Edrop%2Fkey1";
    const QString text = "é #x\n\n#pellimar · site.fake.test/drop";
    // Offsets count UTF-8 bytes, with the end exclusive. The é takes bytes 0 to 1 and the space
    // byte 2, so "#x" is 3 to 5. After two newlines "#pellimar" is 7 to 16. The middle dot takes
    // two bytes with a space on each side, so the 19-byte link text is 20 to 39.
    const QJsonArray facets{
        QJsonObject{{"index", QJsonObject{{"byteStart", 3}, {"byteEnd", 5}}},
                    {"features", QJsonArray{QJsonObject{{"$type", "app.bsky.richtext.facet#tag"}, {"tag", "x"}}}}},
        QJsonObject{
            {"index", QJsonObject{{"byteStart", 7}, {"byteEnd", 16}}},
            {"features", QJsonArray{QJsonObject{{"$type", "app.bsky.richtext.facet#tag"}, {"tag", "pellimar"}}}}},
        QJsonObject{{"index", QJsonObject{{"byteStart", 20}, {"byteEnd", 39}}},
                    {"features", QJsonArray{QJsonObject{{"$type", "app.bsky.richtext.facet#link"}, {"uri", page}}}}},
    };
    // The card's thumb is the blob already uploaded for the drop's preview, which is why the
    // exchange has only two uploads.
    const QJsonObject external{{"uri", page},
                               {"title", "é #x"},
                               {"description", "sound — from Sorv · open it in the feed"},
                               {"thumb", previewBlob}};
    EXPECT_EQ(feed,
              (QJsonObject{{"$type", "app.bsky.feed.post"},
                           {"text", text},
                           {"facets", facets},
                           {"embed", QJsonObject{{"$type", "app.bsky.embed.external"}, {"external", external}}}}));

    EXPECT_EQ(posted.dropURI, "at://did:plc:ann/test.sorv.social.drop/key1");
    EXPECT_EQ(posted.postURI, "at://did:plc:ann/app.bsky.feed.post/key2");
    EXPECT_EQ(posted.handle, "ann.test");
    EXPECT_EQ(posted.dropPageURL(), page);
    EXPECT_EQ(posted.postWebURL(), "https://web.fake.test/profile/ann.test/post/key2");
}

// Optional parts that are empty or unreadable are left out of the record, and the post still goes
// through.
TEST_F(DropPost, EmptyCaptionAndMissingFiles)
{
    QXSocial::Drop d = audioDrop(" \n\t ");
    d.kind = QXSocial::Kind::stereo;
    d.media = dir.file("vanished.m4a");
    // A FIFO where a file should be would hold the post for ever if it were opened blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("left.jpg")).constData(), 0600), 0);
    d.left = dir.file("left.jpg");
    // A zero width gives no usable ratio, so the whole aspectRatio field is dropped rather than
    // written with a 0.
    d.aspect = QSizeF(0, 630);
    QXSocial::post(d);

    const QJsonObject drop = createdRecord(0);
    EXPECT_FALSE(drop.contains("text"));
    EXPECT_FALSE(drop.contains("media"));
    EXPECT_FALSE(drop.contains("left"));
    EXPECT_FALSE(drop.contains("aspectRatio"));
    EXPECT_FALSE(drop.contains("durationMs"));
    EXPECT_TRUE(drop.contains("preview"));
    const QJsonObject feed = createdRecord(1);
    // Without a caption the text starts at the tag, with no blank lines before it, and the card's
    // title falls back to a phrase made from the kind.
    EXPECT_EQ(feed.value("text"), "#pellimar · site.fake.test/drop");
    const QJsonObject external = feed.value("embed").toObject().value("external").toObject();
    EXPECT_EQ(external.value("title"), "a 3D · stereo drop");
    EXPECT_EQ(external.value("description"), "3D · stereo — from Sorv · open it in the feed");
    EXPECT_EQ(feed.value("facets").toArray().size(), 2);
}

TEST_F(DropPost, WithoutAWebSiteThePostEmbedsTheStill)
{
    // A site that isn't a web origin is no site: the post keeps its tags, and has no link text,
    // link facet or card pointing at an address that never resolves. The feed shows the still
    // itself, described by its alt text.
    for (const char* site : {"", "sorv.example", "javascript:alert(1)", "file:///etc/passwd", "https://"}) {
        SCOPED_TRACE(site);
        QXSocial::Config c = QXSocial::config();
        c.site = site;
        QXSocial::setConfigOverride(c);
        // Emptied for each site, so that index 1 is this round's feed post and not the first
        // round's.
        server->created.clear();
        const QXSocial::Posted posted = QXSocial::post(audioDrop("é #x"));

        const QJsonObject feed = createdRecord(1);
        EXPECT_EQ(feed.value("text"), "é #x\n\n#pellimar");
        const QJsonArray facets = feed.value("facets").toArray();
        // One facet for the caption's own tag and one for the added tag. The loop below confirms
        // that neither is a link.
        ASSERT_EQ(facets.size(), 2);
        for (const QJsonValue& facet : facets)
            EXPECT_EQ(facet["features"][0]["$type"], "app.bsky.richtext.facet#tag");
        EXPECT_TRUE(posted.dropPageURL().isEmpty());
        // The preview file isn't a picture here: the still carries no aspect ratio.
        const QJsonObject still{{"image", createdRecord(0).value("preview")},
                                {"alt", "a still of Sorv's canvas for a sound drop: é #x"}};
        EXPECT_EQ(feed.value("embed"),
                  QJsonObject({{"$type", "app.bsky.embed.images"}, {"images", QJsonArray{still}}}));
    }
}

// The card needs a site and the image embed needs a preview. With neither, the embed field must be
// absent, not empty.
TEST_F(DropPost, WithoutASiteOrAStillThePostEmbedsNothing)
{
    QXSocial::Config c = QXSocial::config();
    c.site = "";
    QXSocial::setConfigOverride(c);
    QXSocial::Drop d = audioDrop("");
    d.preview = dir.file("vanished.jpg");
    QXSocial::post(d);
    EXPECT_FALSE(createdRecord(1).contains("embed"));
}

// Uses no fixture, as the alt text is worked out from the drop alone, without a server or files.
TEST(DropStill, AltTextSaysWhatTheStillIs)
{
    struct Case {
        QXSocial::Kind kind;
        const char* app;
        const char* caption;
        const char* alt;
    };
    // The caption is trimmed but keeps its tags. When it is empty the colon goes too, and an empty
    // app name gives "the canvas" instead of a stray possessive.
    for (const Case& c : {Case{QXSocial::Kind::audio, "Sorv", "  first light #demo \n", "a still of Sorv's canvas for a sound drop: first light #demo"},
                          Case{QXSocial::Kind::video, "Sorv", "", "a still of Sorv's canvas for a video drop"},
                          Case{QXSocial::Kind::audio, "", "x", "a still of the canvas for a sound drop: x"}}) {
        QXSocial::Drop d;
        d.kind = c.kind;
        d.app = c.app;
        d.text = c.caption;
        EXPECT_EQ(QXSocial::stillAltText(d), c.alt);
    }
}

// post() leaves unreadable files out silently, as EmptyCaptionAndMissingFiles shows, so this
// separate check is how a caller learns of them beforehand.
TEST_F(DropPost, FilesThatCannotBeReadAreNamedBeforeAnyUpload)
{
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.m4a")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo.m4a")).constData(), 0600), 0);
    // The unaltered drop leaves the left and right files unset, so this also shows that an unset
    // path is not reported as unreadable.
    EXPECT_FALSE(QXSocial::firstUnreadableFile(audioDrop("")));
    for (const QString name : {"missing.m4a", "folder.m4a", "fifo.m4a"}) {
        SCOPED_TRACE(name.toStdString());
        QXSocial::Drop d = audioDrop("");
        // The bad file goes in a secondary slot while media and preview stay readable, so a check
        // of the main file alone would miss it.
        d.right = dir.file(name);
        const auto unreadable = QXSocial::firstUnreadableFile(d);
        ASSERT_TRUE(unreadable);
        EXPECT_EQ(unreadable->path, dir.file(name));
        EXPECT_FALSE(unreadable->reason.isEmpty());
    }
}

TEST_F(DropPost, PreviewSizeLimit)
{
    // Exactly 1,000,000 bytes is still accepted; the next case is one byte over and refused.
    writeFile(dir.file("preview.jpg"), QByteArray(1'000'000, 'j'));
    EXPECT_EQ(postFailure(audioDrop("")), std::nullopt);

    server->created.clear();
    // The accepted post has already uploaded its files, so the count is compared with this value
    // instead of zero. It must not move at all, which means the preview's size is checked before
    // the media goes up.
    const qsizetype uploadsBefore = transport->calls().count("com.atproto.repo.uploadBlob");
    writeFile(dir.file("preview.jpg"), QByteArray(1'000'001, 'j'));
    const auto failure = postFailure(audioDrop(""));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), "preview is 1000 kB — bluesky embeds it, keep it under 1 MB");
    EXPECT_EQ(transport->calls().count("com.atproto.repo.uploadBlob"), uploadsBefore);
    EXPECT_TRUE(server->created.isEmpty());
}

TEST_F(DropPost, AMediaFileTooBigToCarryFailsBeforeAnythingIsReadOrSent)
{
    // A sparse file: its size is over the ceiling, its disk use nothing.
    const QString huge = dir.file("huge.m4a");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the ceiling is the smallest size to be refused. Rounded to one decimal it
    // reads "100.0 MB", which is why the message appears to name the limit itself.
    ASSERT_TRUE(file.resize(QXSocial::kMaxMediaBytes + 1));
    file.close();
    QXSocial::Drop d = audioDrop("");
    d.media = huge;
    const qsizetype uploadsBefore = transport->calls().count("com.atproto.repo.uploadBlob");
    const auto failure = postFailure(d);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errorDescription(), "huge.m4a is 100.0 MB — a post carries at most 100 MB");
    EXPECT_EQ(transport->calls().count("com.atproto.repo.uploadBlob"), uploadsBefore);
    EXPECT_TRUE(server->created.isEmpty());
}

TEST_F(DropPost, CaptionTooLongForTheFeedPostFailsBeforeAnyUpload)
{
    // The post text adds "\n\n#pellimar · site.fake.test/drop" (33 characters) to the caption.
    const int room = 300 - 33;
    struct Case {
        QString caption;
        bool fits;
    };
    // Three separate limits are tried. The family emoji is one grapheme but 18 bytes, three emoji
    // of 4 and two joiners of 3, so 267 of them fit the character limit yet come to 4,806 bytes. A
    // tag may have 64 characters after the #, but not 65.
    const std::vector<Case> cases = {
        {QString(room, 'a'), true},
        {QString(room + 1, 'a'), false},
        {QString(350, 'a'), false},
        // 267 graphemes but far beyond 3000 bytes.
        {QString::fromUtf8("👩‍👩‍👧").repeated(room), false},
        {"#" + QString(65, 't'), false},
        {"#" + QString(64, 't'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.size());
        server->created.clear();
        // A new transport over the same server starts with no recorded calls, so the upload count
        // below can be compared with zero. The lambda holds its own shared pointer to the server.
        transport = std::make_shared<FakeTransport>([s = server](const HttpRequest& r) { return (*s)(r); });
        QXSocial::setTransport(transport);
        const auto failure = postFailure(audioDrop(c.caption));
        if (c.fits) {
            EXPECT_EQ(failure, std::nullopt);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Failure::Case::server);
        // In this table only the tag rows start with #, so the first character tells which of the
        // two messages to expect.
        if (!c.caption.startsWith('#'))
            EXPECT_EQ(failure->errorDescription(), "caption is too long — keep it to 267 characters");
        else
            EXPECT_TRUE(failure->errorDescription().startsWith("tag #tttttttttttt… is too long")) << failure->what();
        EXPECT_EQ(transport->calls().count("com.atproto.repo.uploadBlob"), 0);
        EXPECT_TRUE(server->created.isEmpty());
    }
}

// Without its feed post the drop record would be left on its own, so the post deletes it again
// before reporting the failure.
TEST_F(DropPost, FailedFeedPostTakesTheDropRecordBack)
{
    // Matches on the body because both records go through the same createRecord path. The body is
    // tested first, as it is optional. The later delete request does not match, so the server
    // handles it normally.
    server->fault = [](const HttpRequest& r) -> std::optional<HttpReply> {
        if (r.body && r.body->contains("app.bsky.feed.post"))
            return jsonReply(400, {{"error", "InvalidRequest"}, {"message", "Invalid app.bsky.feed.post record"}});
        return std::nullopt;
    };
    // The caller sees the feed post's own error; the clean-up that follows must not replace it.
    EXPECT_EQ(postFailure(audioDrop("hello")), Failure::server("Invalid app.bsky.feed.post record"));
    EXPECT_EQ(server->deleted, QStringList{"key1"});
    EXPECT_EQ(transport->calls().last(), "com.atproto.repo.deleteRecord");
}

TEST_F(DropPost, ExpiredTokenSignsInAgainAndRetriesOnce)
{
    // Uses the session from SetUp, so the count stays at one and the cached token is still jwt-1.
    QXSocial::post(audioDrop("first"));
    ASSERT_EQ(server->sessions, 1);

    // The cached token has expired: the server says so with a 400, not a 401.
    server->fault = [s = server.get()](const HttpRequest& r) -> std::optional<HttpReply> {
        // Refuses only the old token, so the retry with jwt-2 goes through and the post succeeds.
        if (headerOf(r, "Authorization") == "Bearer jwt-1")
            return jsonReply(400, {{"error", "ExpiredToken"}, {"message", "Token has expired"}});
        return std::nullopt;
    };
    EXPECT_EQ(postFailure(audioDrop("second")), std::nullopt);
    EXPECT_EQ(server->sessions, 2);
    EXPECT_EQ(QXSocial::cachedSession()->jwt, "jwt-2");

    // A token that the server keeps refusing ends the post after one retry.
    server->fault = [](const HttpRequest& r) -> std::optional<HttpReply> {
        if (r.url.path().contains("uploadBlob"))
            return jsonReply(401, {});
        return std::nullopt;
    };
    EXPECT_EQ(postFailure(audioDrop("third")), Failure::badCredentials());
    EXPECT_EQ(server->sessions, 3);
    EXPECT_FALSE(QXSocial::cachedSession());
}

// The upload fails before any record exists, so there is nothing to take back and the created list
// stays empty.
TEST_F(DropPost, FailuresPassThroughAndStopThePost)
{
    server->fault = [](const HttpRequest& r) -> std::optional<HttpReply> {
        if (r.url.path().contains("uploadBlob"))
            return transportFailure();
        return std::nullopt;
    };
    EXPECT_EQ(postFailure(audioDrop("x")), Failure::offline());
    EXPECT_TRUE(server->created.isEmpty());

    // The upload fault is still in place, so getting notSignedIn instead of offline shows that the
    // session is asked for before any upload is tried.
    QXSocial::signOut();
    EXPECT_EQ(postFailure(audioDrop("x")), Failure::notSignedIn());
}
