// The CouchDB-protocol backend against a small HTTP server in this process that answers too
// much, too slowly or with too many attachments: every answer is bounded (documents, change
// pages, assets), every exchange has a deadline, and a record carries a bounded number of assets.
#include "suite/cloud_couch_backend.h"
#include "suite/cloud_couch_documents.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Each value but none spoils one kind of answer in FaultyServer; requests of the other kinds still
// get a proper reply, so a test sees the effect of one fault at a time.
enum class Fault {
    none,
    endlessChangesPage,
    oversizedDocument,
    oversizedAsset,
    drip,
    manyAttachments,
    truncatedChangesPage,
    changesPageWithoutResults,
    garbledSaveAnswer,
    saveAnswerWithoutResults,
};

// The page bound is larger than the document bound for a reason: the page with 3000 attachments
// takes about 113,000 bytes, over 65,536 but under 262,144, and so it fails on its attachment
// count and not on its size.
constexpr qint64 kDocumentLimit = 64 * 1024, kPageLimit = 256 * 1024, kAssetLimit = 64 * 1024;
constexpr int kAssetsLimit = 4;
// What the connection's buffers may hold beyond a bound before the cut is seen.
constexpr qint64 kSlack = 32 * 1024 * 1024;

// Builds a page with one document whose attachments are stubs, as CouchDB sends them when their
// bytes are to be fetched separately. A pending count of 0 says that no page follows, and a length
// of 10 fits the ten bytes served for the asset.
QByteArray page(int attachments)
{
    QJsonObject stubs;
    for (int i = 0; i < attachments; ++i)
        stubs.insert(QStringLiteral("asset%1").arg(i), QJsonObject{{"stub", true}, {"length", 10}});
    const QJsonObject doc{
        {"_id", "take"}, {"_rev", "1-a"}, {"type", "Take"}, {"fields", QJsonObject()}, {"_attachments", stubs}};
    const QJsonObject change{{"seq", 1}, {"id", "take"}, {"doc", doc}};
    return QJsonDocument(QJsonObject{{"results", QJsonArray{change}}, {"last_seq", 1}, {"pending", 0}})
        .toJson(QJsonDocument::Compact);
}

// A cloud server whose answers carry one fault; `sent` counts the bytes it wrote.
struct FaultyServer {
    explicit FaultyServer(Fault fault)
        : server([this, fault](QTcpSocket* s, const QByteArray& head) {
              QObject::connect(s, &QTcpSocket::bytesWritten, s, [this](qint64 n) { sent += n; });
              const QByteArray line = head.left(head.indexOf("\r\n"));
              // With no Content-Length the body ends when the connection closes, so the client
              // can't tell beforehand that it is too long and has to count as it reads.
              const QByteArray endless =
                  "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
              if (line.contains("/_changes")) {
                  // The drip promises 100,000 bytes at one byte per 50 ms, which would take 5000
                  // seconds. It never falls silent for long, so a limit on silence does not stop
                  // it; a limit on the whole exchange does.
                  if (fault == Fault::endlessChangesPage)
                      streamForever(s, endless, QByteArray(64 * 1024, ' '), 0ms);
                  else if (fault == Fault::drip)
                      streamForever(
                          s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n", " ",
                          50ms);
                  else if (fault == Fault::truncatedChangesPage)
                      reply(s, "200 OK", page(1).left(page(1).size() / 2));
                  else if (fault == Fault::changesPageWithoutResults)
                      reply(s, "200 OK", R"({"last_seq":1,"pending":0})");
                  else
                      reply(s, "200 OK", page(fault == Fault::manyAttachments ? 3000 : 1));
              } else if (line.contains("/_all_docs")) {
                  reply(s, "200 OK", R"({"rows":[]})");
              } else if (line.contains("/_bulk_docs")) {
                  if (fault == Fault::garbledSaveAnswer)
                      reply(s, "201 Created", R"([{"ok":true,"id":"take","re)");
                  else if (fault == Fault::saveAnswerWithoutResults)
                      reply(s, "201 Created", "[]");
                  else
                      reply(s, "201 Created", R"([{"ok":true,"id":"take","rev":"1-a"}])");
              } else if (line.contains("/_local/")) {
                  reply(s, "200 OK", R"({"epoch":"e1"})");
              } else if (line.contains("/take/")) {
                  if (fault == Fault::oversizedAsset)
                      streamForever(s, endless, QByteArray(64 * 1024, 'a'), 0ms);
                  else
                      reply(s, "200 OK", "0123456789");
              } else {
                  // The padding sits inside a JSON string, so the answer stays well formed and is
                  // wrong in its size alone: 300 KB against a bound of 64 KB.
                  const QByteArray padding(fault == Fault::oversizedDocument ? 300 * 1024 : 0, ' ');
                  reply(s, "200 OK", R"({"instance_start_time":"0","update_seq":1,"pad":")" + padding + "\"}");
              }
          })
    {}
    // Declared before server, so it is zero before the handler can add to it and still exists
    // while the server is being destroyed.
    qint64 sent = 0;
    LocalHttpServer server;
};

} // namespace

TEST(CouchBackendLimits, EveryAnswerIsBoundedAndEveryExchangeEnds)
{
    struct Case {
        const char* what;
        Fault fault;
        // The request's error, or (when it goes through) the one record's.
        std::optional<CloudErrorCode> requestError;
        std::optional<CloudErrorCode> recordError;
        int requests; // how many the server saw
    };
    // The request counts show where a fetch stops. The database itself is asked first, so an
    // oversized document ends it after 1; the changes page is the third request and the asset the
    // fourth. With 3000 attachments the count stays at 3: the record is refused before an asset is
    // downloaded.
    const Case cases[] = {
        {"well-formed", Fault::none, std::nullopt, std::nullopt, 4},
        {"an endless changes page", Fault::endlessChangesPage, CloudErrorCode::limitExceeded, std::nullopt, 3},
        {"an oversized document", Fault::oversizedDocument, CloudErrorCode::limitExceeded, std::nullopt, 1},
        {"an endless asset", Fault::oversizedAsset, std::nullopt, CloudErrorCode::limitExceeded, 4},
        {"a drip faster than the inactivity timeout", Fault::drip, CloudErrorCode::networkFailure, std::nullopt, 3},
        {"3000 attachments", Fault::manyAttachments, std::nullopt, CloudErrorCode::limitExceeded, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyServer faulty(c.fault);
        CloudServerConfig config;
        config.server = QUrl(faulty.server.origin());
        config.exchange = {5s, 2s, kDocumentLimit};
        config.maxChangesPageBytes = kPageLimit;
        config.assets = {kAssetsLimit, kAssetLimit};
        // A new cache for each case: they serve the same document, and an asset already on disk
        // could change the number of requests.
        QTemporaryDir cache;
        config.assetCache = cache.path();
        CouchCloudBackend backend(config);

        const CloudResult<CloudZoneChanges> changes =
            backend.zoneChanges(CloudDatabase::privateDB, {"sorv"}, std::nullopt);
        EXPECT_EQ(faulty.server.heads.size(), c.requests);
        // An endless answer grows until the client hangs up, so a bounded total shows that it did:
        // 256 KB for the page plus 32 MB for buffers.
        EXPECT_LT(faulty.sent, kPageLimit + kSlack);
        if (c.requestError) {
            ASSERT_FALSE(changes.ok());
            EXPECT_EQ(changes.error().code, *c.requestError) << changes.error().description.toStdString();
            continue;
        }
        ASSERT_TRUE(changes.ok()) << changes.error().description.toStdString();
        // A bad asset costs the record, not the page: the change is still listed and carries the
        // error.
        ASSERT_EQ(changes.value().changes.size(), 1u);
        const CloudRecordResult& record = changes.value().changes.front();
        ASSERT_EQ(record.error.has_value(), c.recordError.has_value());
        if (c.recordError)
            EXPECT_EQ(record.error->code, *c.recordError);
        else
            EXPECT_EQ(record.record->assets.size(), 1u);
    }
}

TEST(CouchBackendLimits, AnAssetIsNeverWrittenThroughALinkInTheCache)
{
    // The cache names an asset by its database, document, revision and attachment: a link put at
    // that name would carry the next download into a file outside the cache.
    FaultyServer faulty(Fault::none);
    CloudServerConfig config;
    config.server = QUrl(faulty.server.origin());
    config.exchange = {5s, 2s, kDocumentLimit};
    config.maxChangesPageBytes = kPageLimit;
    config.assets = {kAssetsLimit, kAssetLimit};
    QTemporaryDir cache, elsewhere;
    config.assetCache = cache.path();
    CouchCloudBackend backend(config);
    ASSERT_TRUE(backend.zoneChanges(CloudDatabase::privateDB, {"sorv"}, std::nullopt).ok());
    // The name is taken from what the first fetch left behind, so the test need not know how it is
    // built; one attachment makes one file.
    const QStringList cached = QDir(cache.path()).entryList(QDir::Files);
    ASSERT_EQ(cached.size(), 1);
    const QString asset = cache.path() + "/" + cached.front();
    const QString outside = elsewhere.filePath("the user's own.txt");
    ASSERT_TRUE(test::writeFile(outside, "kept"));
    // The file has to go first, as QFile::link does not replace an existing one.
    ASSERT_TRUE(QFile::remove(asset) && QFile::link(outside, asset));

    // Without a token the fetch starts from the beginning again, so the same asset comes up once
    // more while its name leads to the outside file.
    const CloudResult<CloudZoneChanges> again = backend.zoneChanges(CloudDatabase::privateDB, {"sorv"}, std::nullopt);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(test::readFile(outside), "kept");
    // The link must have given way to a plain file: writing through it would change the outside
    // file, and reading through it would give "kept" as the asset.
    EXPECT_FALSE(QFileInfo(asset).isSymLink());
    EXPECT_EQ(test::readFile(asset), "0123456789");
}

// An answer that can't be read is an error that says so, never "no changes" or a blank failure.
TEST(CouchBackendLimits, UnreadableAnswersAreErrorsThatSayWhatWasWrong)
{
    struct Case {
        const char* what;
        Fault fault;
        bool save; // a save, else a fetch of changes
        QString says;
    };
    const Case cases[] = {
        {"a changes page cut short", Fault::truncatedChangesPage, false,
         "the cloud server's list of changes could not be read"},
        {"a changes page without results", Fault::changesPageWithoutResults, false,
         "the cloud server's list of changes is malformed: no list of results"},
        {"a garbled answer to a save", Fault::garbledSaveAnswer, true,
         "the cloud server's answer to the save could not be read"},
        {"an answer to a save without results", Fault::saveAnswerWithoutResults, true,
         "the cloud server's answer to the save has no result for this record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyServer faulty(c.fault);
        CloudServerConfig config;
        config.server = QUrl(faulty.server.origin());
        QTemporaryDir cache;
        config.assetCache = cache.path();
        CouchCloudBackend backend(config);
        // Stays empty if nothing reports an error, which is how an unreadable answer taken for "no
        // changes" would show.
        std::optional<CloudErrorCode> code;
        QString description;
        if (c.save) {
            CloudRecord record;
            record.id = {"take", {"sorv"}};
            record.recordType = "Take";
            const CloudResult<CloudModifyResults> saved =
                backend.modifyRecords(CloudDatabase::privateDB, {record}, {}, CloudSavePolicy::allKeys, false);
            // A save can fail as a whole or for the one record, and the test takes the error from
            // either place. When the request goes through, there must be a result for the record
            // even if the server's list was empty.
            if (!saved.ok()) {
                code = saved.error().code;
                description = saved.error().description;
            } else if (const auto& error = saved.value().saves.front().error) {
                code = error->code;
                description = error->description;
            }
        } else {
            const CloudResult<CloudZoneChanges> changes =
                backend.zoneChanges(CloudDatabase::privateDB, {"sorv"}, std::nullopt);
            if (!changes.ok()) {
                code = changes.error().code;
                description = changes.error().description;
            }
        }
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, CloudErrorCode::networkFailure);
        // Just the start is compared, so details may follow the fixed words.
        EXPECT_TRUE(description.startsWith(c.says)) << description.toStdString();
    }
}
