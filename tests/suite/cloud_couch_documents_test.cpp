// How the CouchDB-protocol backend names databases, writes documents, guards writes and reads
// the server's errors, without a server.
#include "platform/keychain/keychain.h"
#include "suite/cloud_couch_backend.h"
#include "suite/cloud_couch_documents.h"
#include "suite/cloud_http.h"

#include "support/fifo_watchdog.h"
#include "support/temp_dir.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::CouchDocuments;

// Both parts are written as the hex of their bytes, so the result holds only lowercase letters,
// digits and dashes whatever the names contain: a is 61 and n is 6e, which makes 616e6e of "ann".
TEST(CouchDocuments, DatabaseNamesAreSafeForAnyName)
{
    EXPECT_EQ(databaseName("ann", "sorv"), "plmr-616e6e-736f7276");
    const QString odd = databaseName("../_users", "Zone/With Space");
    EXPECT_TRUE(QRegularExpression("^[a-z][a-z0-9-]*$").match(odd).hasMatch()) << odd.toStdString();
    // Joined as they stand, both pairs would read a-b-c and share one database. In hex they end in
    // 612d62-63 and 61-622d63.
    EXPECT_NE(databaseName("a-b", "c"), databaseName("a", "b-c"));
}

TEST(CouchDocuments, PlainHttpOnlyToThisMachine)
{
    struct Case {
        const char* url;
        bool allowPlainHttp;
        bool allowed;
    };
    // The flag widens http alone: with it http may reach another host, while ftp stays refused
    // even to this machine. A name and password in the URL rule out https too. Without the flag, a
    // host on the local network counts as elsewhere.
    const Case cases[] = {
        {"https://cloud.example", false, true},
        {"http://127.0.0.1:5984", false, true},
        {"http://[::1]:5984", false, true},
        {"http://localhost:5984", false, true},
        {"http://cloud.example", false, false},
        {"http://192.168.1.2:5984", false, false},
        {"http://cloud.example", true, true},
        {"ftp://127.0.0.1", true, false},
        {"https://ann:pw@cloud.example", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudHttp::transportAllowed(QUrl(c.url), c.allowPlainHttp), c.allowed) << c.url;
}

TEST(CouchDocuments, ChangedKeysKeepTheServersOtherFieldsAndAttachments)
{
    CloudRecord record;
    record.id = {"take", {"sorv", CloudZoneID::defaultOwner}};
    record.recordType = "Take";
    record.fields = {{"title", "new"}};
    const QJsonObject server{{"_id", "take"},
                             {"_rev", "3-abc"},
                             {"type", "Take"},
                             {"fields", QJsonObject{{"title", "old"}, {"bpm", 120}}},
                             {"_attachments", QJsonObject{{"audio", QJsonObject{{"stub", true}}}}}};

    // With true, the record's fields are laid over the server's: title is replaced and bpm stays
    // 120. The revision goes along because CouchDB refuses an update of an existing document that
    // does not name its current one.
    const QJsonObject merged = documentFor(record, server, true, CloudAssetLimits{}).document;
    EXPECT_EQ(merged.value("_rev").toString(), "3-abc");
    EXPECT_EQ(merged.value("fields").toObject(), (QJsonObject{{"title", "new"}, {"bpm", 120}}));
    EXPECT_TRUE(merged.value("_attachments").toObject().contains("audio"));

    // With false, what the record does not name, here bpm and the audio attachment, is gone from
    // the document.
    const QJsonObject replaced = documentFor(record, server, false, CloudAssetLimits{}).document;
    EXPECT_EQ(replaced.value("fields").toObject(), (QJsonObject{{"title", "new"}}));
    EXPECT_FALSE(replaced.contains("_attachments"));

    // CouchDB keeps design documents under _design/, and their functions can run when other
    // documents are written. A record with such a name has to be refused before it becomes a
    // document.
    record.id.recordName = "_design/evil";
    const DocumentOrError refused = documentFor(record, std::nullopt, true, CloudAssetLimits{});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, CloudErrorCode::invalidArguments);
}

TEST(CouchDocuments, AssetsTravelWithTheirTypeAndWithinTheLimits)
{
    test::TempDir dir;
    QByteArray wav = "RIFF";
    // The length is given because a QByteArray made from the bare literal would stop at the first
    // zero byte. The whole header comes to 4 + 4 + 8 + 28 = 44 bytes.
    wav += QByteArray("\x24\x00\x00\x00", 4) + "WAVEfmt ";
    wav += QByteArray(28, '\0');
    ASSERT_TRUE(test::writeFile(dir.file("take.wav"), wav));
    ASSERT_TRUE(test::writeFile(dir.file("meta.json"), R"({"bpm":120})"));
    ASSERT_TRUE(test::writeFile(dir.file("big.bin"), QByteArray(101, 'x')));
    // Two assets a record and 100 bytes an asset: big.bin is one byte over, while the case with
    // three assets fails on their number.
    const CloudAssetLimits limits{2, 100};

    struct Case {
        const char* what;
        std::map<QString, CloudAsset> assets;
        std::optional<CloudErrorCode> error;
    };
    const Case cases[] = {
        {"two typed assets", {{"audio", {dir.file("take.wav")}}, {"meta", {dir.file("meta.json")}}}, std::nullopt},
        {"one asset too many",
         {{"a", {dir.file("meta.json")}}, {"b", {dir.file("meta.json")}}, {"c", {dir.file("meta.json")}}},
         CloudErrorCode::limitExceeded},
        {"an asset past the size bound", {{"audio", {dir.file("big.bin")}}}, CloudErrorCode::limitExceeded},
        // A FIFO would never end the read.
        {"an asset that is a FIFO", {{"audio", {dir.file("fifo")}}}, CloudErrorCode::assetFileNotFound},
    };
    ASSERT_TRUE(test::makeFifo(dir.file("fifo")));
    // Opening a FIFO for reading waits until something opens it for writing. The watchdog must be
    // in place before the loop, so that such a read shows up as a failed check.
    test::FifoWatchdog watchdog({dir.file("fifo")}, std::chrono::seconds(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudRecord record;
        record.id = {"take", {"sorv", CloudZoneID::defaultOwner}};
        record.recordType = "Take";
        record.assets = c.assets;
        const DocumentOrError doc = documentFor(record, std::nullopt, false, limits);
        ASSERT_EQ(doc.error.has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(doc.error->code, *c.error);
            continue;
        }
        // Just the first case gets this far. Its attachments travel inside the document as base64,
        // so decoding the text must give back the file's 44 bytes.
        const QJsonObject attachments = doc.document.value("_attachments").toObject();
        EXPECT_EQ(attachments.value("audio").toObject().value("content_type").toString(), "audio/x-wav");
        EXPECT_EQ(attachments.value("meta").toObject().value("content_type").toString(), "application/json");
        EXPECT_EQ(QByteArray::fromBase64(attachments.value("audio").toObject().value("data").toString().toLatin1()),
                  wav);
    }
    EXPECT_FALSE(watchdog.fired()) << "read the FIFO";
}

TEST(CouchDocuments, WriteGuardQuotesNamesAsData)
{
    // Pasted raw into the function's source, this name would close the writers array and add a
    // return of its own. Written as a JSON string, with its quotes escaped, it stays one element
    // of the array. bob is left out of the writers because false marks a participant who may not
    // write.
    const QString evil = QStringLiteral("x\"]; return; [\"");
    const QJsonObject design = accessDesignDocument("ann", {{"bob", false}, {"cy", true}, {evil, true}});
    const QString code = design.value("validate_doc_update").toString();
    EXPECT_TRUE(code.contains(R"(var writers = ["ann","cy","x\"]; return; [\""];)")) << code.toStdString();
    EXPECT_FALSE(code.contains("\"bob\""));

    // The owner is also listed as a participant here and still appears once among the members. The
    // reader bob is a member too, but admin rights stay with ann alone.
    const QJsonObject security = securityObject("ann", {{"bob", false}, {"ann", true}});
    EXPECT_EQ(security.value("members").toObject().value("names").toArray(), (QJsonArray{"ann", "bob"}));
    EXPECT_EQ(security.value("admins").toObject().value("names").toArray(), QJsonArray{"ann"});
}

TEST(CouchDocuments, ServerErrorsBecomeCloudErrors)
{
    struct Case {
        int status;
        CloudErrorCode code;
    };
    const Case cases[] = {
        {400, CloudErrorCode::invalidArguments},    {401, CloudErrorCode::notAuthenticated},
        {403, CloudErrorCode::permissionFailure},   {404, CloudErrorCode::zoneNotFound},
        {409, CloudErrorCode::serverRecordChanged}, {413, CloudErrorCode::limitExceeded},
        {429, CloudErrorCode::requestRateLimited},  {503, CloudErrorCode::serviceUnavailable},
        {500, CloudErrorCode::internalError},       {418, CloudErrorCode::serverRejectedRequest},
    };
    for (const Case& c : cases) {
        const CloudError error =
            errorFromReply(c.status, R"({"error":"e","reason":"why"})", 2.0, CloudErrorCode::zoneNotFound);
        EXPECT_EQ(error.code, c.code) << c.status;
        EXPECT_EQ(error.retryAfterSeconds, 2.0);
        EXPECT_EQ(error.description, QStringLiteral("HTTP %1 e: why").arg(c.status));
    }
    // A bulk save gives each document its own result, with an error word instead of a status, so
    // the words need a mapping of their own; "conflict" ends as the same code as a 409.
    EXPECT_EQ(codeFromDocumentError("conflict"), CloudErrorCode::serverRecordChanged);
    EXPECT_EQ(codeFromDocumentError("forbidden"), CloudErrorCode::permissionFailure);
}

namespace {

// Counts lookups; knows every password.
class CountingKeychain final : public Keychain {
public:
    bool add(const QString&, const QString&, const QByteArray&, const QString&) override { return true; }
    std::optional<QByteArray> find(const QString&, const QString&) override
    {
        ++finds;
        return QByteArray("secret");
    }
    void remove(const QString&, const QString&) override {}
    int finds = 0;
};

} // namespace

TEST(CouchBackend, AccountWithoutServerOrOverPlainHttpElsewhere)
{
    CountingKeychain keychain;
    // The counting keychain has to be in place before a backend is asked for anything, and is
    // taken out again at the end because it lives in this function and must not be used after it.
    Keychain::setSharedForTesting(&keychain);
    CloudServerConfig config;
    config.account = "ann";
    EXPECT_EQ(CouchCloudBackend(config).accountStatus().value(), CloudAccountStatus::noAccount);
    config.server = QUrl("http://127.0.0.1:1");
    config.account.clear();
    EXPECT_EQ(CouchCloudBackend(config).accountStatus().value(), CloudAccountStatus::noAccount);

    // The password is never looked up for a server it must not travel to.
    config.server = QUrl("http://cloud.example");
    config.account = "ann";
    CouchCloudBackend refused(config);
    const CloudResult<CloudAccountStatus> answer = refused.accountStatus();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().code, CloudErrorCode::badContainer);
    // Writes and fetches are refused like the account check, and without a lookup: the count stays
    // 0 over the whole test, the two noAccount answers included.
    EXPECT_FALSE(refused.modifyRecords(CloudDatabase::privateDB, {}, {}, CloudSavePolicy::changedKeys, true).ok());
    EXPECT_FALSE(refused.zoneChanges(CloudDatabase::privateDB, {"sorv"}, std::nullopt).ok());
    EXPECT_EQ(keychain.finds, 0);
    Keychain::setSharedForTesting(nullptr);
}
