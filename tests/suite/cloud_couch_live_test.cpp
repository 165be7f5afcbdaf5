// The cloud module against a real CouchDB-protocol server (pouchdb-server on 127.0.0.1, started
// by scripts/rigs/40-pouchdb.sh), with the passwords in a real Secret Service
// (scripts/rigs/20-secret-service.sh).
#include "platform/keychain/keychain.h"
#include "suite/cloud_couch_backend.h"
#include "suite/cloud_couch_documents.h"
#include "suite/cloud_share.h"
#include "suite/pellimar_cloud.h"

#include "cloud_results.h"
#include "support/missing_server.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace sorv;
using sorv::test::TempDir;

namespace {

// The record goes into the caller's own zone; tests that write to someone else's zone replace the
// zone ID afterwards. The value tells one take's content from another's.
CloudRecord take(const QString& name, int value)
{
    CloudRecord r;
    r.id = {name, PellimarCloud::zoneID(CloudZone::sorv)};
    r.recordType = QStringLiteral("Take");
    r.fields.insert(QStringLiteral("value"), value);
    return r;
}

// Gives each test fresh zones on the real server, a keychain service of its own and helpers to act
// as the server's admin or as a user. The clouds made by one test share the output lines, the
// settings file and the asset cache, so a check on lines sees the output of them all unless it
// clears the list first.
class CouchCloud : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SORV_POUCHDB_URL"))
            SORV_MISSING_SERVER("no CouchDB-protocol server: run scripts/rigs/40-pouchdb.sh (scripts/test starts it)");
        if (qEnvironmentVariableIsEmpty("SORV_SECRET_SERVICE_PID"))
            SORV_MISSING_SERVER("no Secret Service: run scripts/rigs/20-secret-service.sh (scripts/test starts it)");
        server = QUrl(qEnvironmentVariable("SORV_POUCHDB_URL"));
        owner = qEnvironmentVariable("SORV_POUCHDB_ADMIN");
        adminAuth = "Basic " + (owner + ':' + qEnvironmentVariable("SORV_POUCHDB_ADMIN_PASSWORD")).toUtf8().toBase64();
        // Every test starts from zones that do not exist.
        for (CloudZone zone : allCloudZones)
            admin({"DELETE", {CouchDocuments::databaseName(owner, zoneRawValue(zone))}, {}, std::nullopt});
        // The backend finds a password by service and account, so the owner's must be stored
        // before a backend for the owner can log in.
        ASSERT_TRUE(Keychain::shared().add(service, owner, qEnvironmentVariable("SORV_POUCHDB_ADMIN_PASSWORD").toUtf8(),
                                           "test"));
    }
    // GoogleTest runs this even when a test stops at a failed ASSERT, so the passwords don't stay
    // behind in the real Secret Service.
    void TearDown() override
    {
        for (const QString& account : accounts)
            Keychain::shared().remove(service, account);
        Keychain::shared().remove(service, owner);
    }

    // Talks to the server directly with the admin's rights, past the cloud module, to prepare a
    // state or to change it without the module knowing.
    CloudHttpReply admin(const CloudHttpRequest& request)
    {
        return CloudHttp(server, {std::chrono::seconds(30)}).send(request, adminAuth);
    }

    // A user of this test only, with its password in the keychain.
    QString makeUser(const QString& role)
    {
        // The users stay on the server after the test, so twelve random hex digits keep the names
        // of separate runs apart.
        const QString name = role + '-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QByteArray password = QUuid::createUuid().toByteArray(QUuid::Id128);
        const QJsonObject doc{
            {"name", name}, {"password", QString::fromLatin1(password)}, {"roles", QJsonArray()}, {"type", "user"}};
        // CouchDB takes a user whose document ID is this prefix followed by the name.
        const CloudHttpReply made =
            admin({"PUT", {"_users", "org.couchdb.user:" + name}, {}, QJsonDocument(doc).toJson()});
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method has to
        // return the name.
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        EXPECT_TRUE(Keychain::shared().add(service, name, password, "test"));
        accounts.append(name);
        return name;
    }

    std::shared_ptr<CouchCloudBackend> backendFor(const QString& account, int pageSize = 500)
    {
        CloudServerConfig config;
        config.server = server;
        config.account = account;
        config.keychainService = service;
        config.assetCache = cache.path();
        config.changesPageSize = pageSize;
        return std::make_shared<CouchCloudBackend>(config);
    }

    // Here wait does nothing, so waiting costs the tests no time. The settings are opened anew on
    // the same file at each call, so what one call stored is there for the next.
    std::unique_ptr<PellimarCloud> cloudFor(std::shared_ptr<CloudBackend> backend)
    {
        PellimarCloud::Services s;
        s.backend = std::move(backend);
        s.print = [this](const QString& line) { lines.append(line); };
        s.wait = [](double) {};
        s.settings = [this] { return std::make_unique<QSettings>(dir.file("defaults.ini"), QSettings::IniFormat); };
        return std::make_unique<PellimarCloud>(s);
    }

    QUrl server;
    QString owner;
    QByteArray adminAuth;
    const QString service = "org.sorv.cloud.test." + QUuid::createUuid().toString(QUuid::Id128);
    QStringList accounts;
    TempDir dir, cache;
    QStringList lines;
};

} // namespace

TEST_F(CouchCloud, ZonesRecordsAndChanges)
{
    // Pages smaller than the zone, so a fetch has to follow "more coming".
    auto cloud = cloudFor(backendFor(owner, 150));
    cloud->bootstrapZones(std::vector<CloudZone>(allCloudZones.begin(), allCloudZones.end()));
    EXPECT_EQ(lines,
              QStringList{"plmr-cloud: zones ready — suite, hobb, vindle, strofe, sorv, cardolumen, "
                          "tessiwark, quistrobane"});
    // A new zone is closed to everyone but its owner.
    const QString database = CouchDocuments::databaseName(owner, "sorv");
    EXPECT_EQ(CloudHttp(server, {std::chrono::seconds(30)})
                  .send({"GET", {database, "_changes"}, {}, std::nullopt}, {})
                  .status,
              401);

    std::vector<CloudRecord> records;
    // 401 records with pages of 150 need at least three pages. The numbers are padded to three
    // digits, so the record with the value 7 is take-007.
    for (int i = 0; i < 401; ++i)
        records.push_back(take(QStringLiteral("take-%1").arg(i, 3, 10, QChar('0')), i));
    const std::vector<CloudRecord> saved = test::savedOf(cloud->save(records));
    ASSERT_EQ(saved.size(), 401u);
    EXPECT_EQ(saved[400].id.recordName, "take-400");
    EXPECT_FALSE(saved[400].changeTag.isEmpty());

    PellimarCloud::Changes changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    ASSERT_EQ(changes.records.size(), 401u);
    // Position 7 still holds the value 7, so the order of saving survives the split into pages.
    EXPECT_EQ(changes.records[7].fields.value("value").toInt(), 7);
    // Nothing new is a fetch that went through with nothing in it.
    const auto nothingNew = cloud->fetchChanges(CloudZone::sorv);
    ASSERT_TRUE(nothingNew.ok());
    EXPECT_TRUE(nothingNew.value().records.empty());

    // The fetch after this starts where the last one ended: it lists one deletion and none of the
    // 400 records left.
    const auto deleted = cloud->deleteRecords({records[3].id});
    ASSERT_TRUE(deleted.ok());
    ASSERT_EQ(deleted.value().size(), 1u);
    EXPECT_FALSE(deleted.value()[0].error);
    changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    EXPECT_TRUE(changes.records.empty());
    ASSERT_EQ(changes.deletions.size(), 1u);
    EXPECT_EQ(changes.deletions[0].recordName, "take-003");

    // A changed-keys save keeps the fields it does not name.
    CloudRecord partial = take("take-001", 0);
    // Replacing the whole map drops the value 0 that take() put in, so title is the one field sent
    // and the server's value of 1 must come through.
    partial.fields = {{"title", "first"}};
    cloud->save({partial});
    changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    ASSERT_EQ(changes.records.size(), 1u);
    EXPECT_EQ(changes.records[0].fields.value("value").toInt(), 1);
    EXPECT_EQ(changes.records[0].fields.value("title").toString(), "first");
    EXPECT_TRUE(lines.size() == 1) << lines.join('\n').toStdString();
}

TEST_F(CouchCloud, AssetRoundTripsByteForByte)
{
    auto cloud = cloudFor(backendFor(owner));
    cloud->bootstrapZones({CloudZone::sorv});
    // The fixed seed gives the same 300,000 bytes in each run. They are drawn from 0 to 255, so a
    // step that treated the audio as text or stopped at a zero byte would damage them.
    QByteArray bytes(300000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& b : bytes)
        b = char(random.bounded(256));
    ASSERT_TRUE(test::writeFile(dir.file("take.wav"), bytes));

    CloudRecord record = take("with-audio", 1);
    record.assets["audio"] = PellimarCloud::makeAsset(dir.file("take.wav"));
    ASSERT_EQ(test::savedOf(cloud->save({record})).size(), 1u);

    const PellimarCloud::Changes changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    ASSERT_EQ(changes.records.size(), 1u);
    ASSERT_TRUE(changes.records[0].assets.count("audio"));
    // The target exists already, so copyAsset has to replace it; a plain QFile::copy would refuse.
    test::writeFile(dir.file("copy.wav"), "something older");
    EXPECT_EQ(cloud->copyAsset(changes.records[0].assets.at("audio"), dir.file("copy.wav")), dir.file("copy.wav"));
    EXPECT_EQ(test::readFile(dir.file("copy.wav")), bytes);

    // A missing file fails that record alone, and says so.
    CloudRecord broken = take("no-file", 2);
    broken.assets["audio"] = CloudAsset{dir.file("gone.wav")};
    lines.clear();
    EXPECT_EQ(test::errorsOf(cloud->save({broken})),
              (std::map<QString, std::optional<CloudErrorCode>>{{"no-file", CloudErrorCode::assetFileNotFound}}));
    EXPECT_EQ(lines, QStringList{"plmr-cloud: record no-file not saved — asset \"audio\" cannot be read"});
}

TEST_F(CouchCloud, ZoneShareLetsParticipantsInAndKeepsOthersOut)
{
    auto cloud = cloudFor(backendFor(owner));
    cloud->bootstrapZones({CloudZone::sorv});
    cloud->save({take("shared-take", 5)});
    const auto zoneShare = cloud->shareZone(CloudZone::sorv, "Band");
    ASSERT_TRUE(zoneShare.ok()) << lines.join('\n').toStdString();
    std::optional<CloudRecord> share = zoneShare.value();
    const QString reader = makeUser("reader"), outsider = makeUser("outsider");
    CloudShare::addParticipant(*share, {reader, false});
    // Changing the share in memory lets nobody in; saving it is what changes the access on the
    // server.
    ASSERT_EQ(test::savedOf(cloud->save({*share})).size(), 1u) << lines.join('\n').toStdString();

    // A participant must name the owner, because the same zone name under their own account would
    // be another database.
    const CloudZoneID ownersZone{"sorv", owner};
    auto readerBackend = backendFor(reader), outsiderBackend = backendFor(outsider);
    ASSERT_TRUE(readerBackend->accountStatus().ok());
    EXPECT_EQ(readerBackend->accountStatus().value(), CloudAccountStatus::available);

    const CloudResult<CloudZoneChanges> read = readerBackend->zoneChanges(CloudDatabase::sharedDB, ownersZone, {});
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    ASSERT_EQ(read.value().changes.size(), 2u); // the take and the share
    EXPECT_EQ(read.value().changes[0].record->id.recordName, "shared-take");

    const CloudResult<CloudZoneChanges> refused = outsiderBackend->zoneChanges(CloudDatabase::sharedDB, ownersZone, {});
    ASSERT_FALSE(refused.ok());
    // The outsider has a valid login but no place in the share. The server may answer that with a
    // 401 or a 403, and both keep them out.
    EXPECT_TRUE(refused.error().code == CloudErrorCode::notAuthenticated ||
                refused.error().code == CloudErrorCode::permissionFailure);

    // Read-only: the reader's write is refused, until the owner lets them write.
    CloudRecord mine = take("readers-take", 9);
    mine.id.zoneID = ownersZone;
    // A refusal belongs to the record, so the request itself must go through and the answer is
    // read from its one result. An empty return means that the write was accepted, or that the
    // request failed and the EXPECT has already marked the test.
    auto write = [&] {
        auto result =
            readerBackend->modifyRecords(CloudDatabase::sharedDB, {mine}, {}, CloudSavePolicy::changedKeys, true);
        EXPECT_TRUE(result.ok());
        return result.ok() ? result.value().saves[0].error : std::nullopt;
    };
    std::optional<CloudItemError> denied = write();
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->code, CloudErrorCode::permissionFailure);
    // The share was saved last and so comes last in the list of changes. This copy carries the
    // state the server holds now, and adding the reader again with true turns them into a writer.
    share = test::changesOf(cloud->fetchChanges(CloudZone::sorv)).records.back();
    CloudShare::addParticipant(*share, {reader, true});
    ASSERT_EQ(test::savedOf(cloud->save({*share})).size(), 1u);
    EXPECT_FALSE(write());

    // Only the owner decides who is in.
    CloudRecord grab = *share;
    grab.id.zoneID = ownersZone;
    // By now the reader may write records, which gives the check its point: the share is refused
    // although an ordinary record would pass.
    CloudShare::addParticipant(grab, {outsider, true});
    auto grabbed =
        readerBackend->modifyRecords(CloudDatabase::sharedDB, {grab}, {}, CloudSavePolicy::changedKeys, true);
    ASSERT_TRUE(grabbed.ok());
    EXPECT_TRUE(grabbed.value().saves[0].error);
    EXPECT_FALSE(outsiderBackend->zoneChanges(CloudDatabase::sharedDB, ownersZone, {}).ok());

    // Deleting the share closes the zone again.
    cloud->deleteRecords({share->id});
    // The reader's login is unchanged and could write a moment ago, so the refusal comes from the
    // deleted share.
    EXPECT_FALSE(readerBackend->zoneChanges(CloudDatabase::sharedDB, ownersZone, {}).ok());
}

TEST_F(CouchCloud, RecordShareSavesRootFirstAndGrantsNoZoneAccess)
{
    auto cloud = cloudFor(backendFor(owner));
    cloud->bootstrapZones({CloudZone::sorv});
    const auto shared = cloud->shareRecord(take("song", 1), "One song");
    ASSERT_TRUE(shared.ok()) << lines.join('\n').toStdString();
    const CloudRecord* share = &shared.value();
    // Changes come in the order of writing, so "song" in first place shows that the root was saved
    // before its share.
    const PellimarCloud::Changes changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    ASSERT_EQ(changes.records.size(), 2u);
    EXPECT_EQ(changes.records[0].id.recordName, "song");
    EXPECT_EQ(changes.records[1].id.recordName, share->id.recordName);

    // Access on this server is per zone: a record share cannot let anyone in without opening
    // the whole zone, so participants on it are refused.
    CloudRecord withReader = changes.records[1];
    CloudShare::addParticipant(withReader, {makeUser("reader"), false});
    lines.clear();
    EXPECT_EQ(test::errorsOf(cloud->save({withReader})),
              (std::map<QString, std::optional<CloudErrorCode>>{
                  {withReader.id.recordName, CloudErrorCode::invalidArguments}}));
    EXPECT_EQ(
        lines,
        QStringList{"plmr-cloud: record " + share->id.recordName + " not saved — this server shares whole zones only"});
}

TEST_F(CouchCloud, RecreatedZoneExpiresTheTokenAndMissingZoneIsMadeAgain)
{
    auto cloud = cloudFor(backendFor(owner));
    cloud->bootstrapZones({CloudZone::sorv});
    cloud->save({take("a", 1), take("b", 2)});
    // This fetch also leaves a token behind, which the last step needs.
    ASSERT_EQ(test::changesOf(cloud->fetchChanges(CloudZone::sorv)).records.size(), 2u);

    // The zone disappears behind the module's back: the next save makes it again.
    admin({"DELETE", {CouchDocuments::databaseName(owner, "sorv")}, {}, std::nullopt});
    lines.clear();
    // The caller sees a plain success; the two lines are the trace of the failed first try and of
    // the zone made for the second.
    ASSERT_EQ(test::savedOf(cloud->save({take("c", 3)})).size(), 1u);
    EXPECT_EQ(lines, (QStringList{"plmr-cloud: zone missing — recreating", "plmr-cloud: zones ready — sorv"}));

    // The stored token belongs to the old zone: a full resync gives the new zone's record.
    lines.clear();
    const PellimarCloud::Changes changes = test::changesOf(cloud->fetchChanges(CloudZone::sorv));
    EXPECT_EQ(lines, QStringList{"plmr-cloud: change token expired for sorv — full resync"});
    // The records a and b went with the old zone, so the resync finds one record. If the token did
    // not expire, a position from the old zone would be applied to the new one and could pass over
    // c.
    ASSERT_EQ(changes.records.size(), 1u);
    EXPECT_EQ(changes.records[0].id.recordName, "c");
}

TEST_F(CouchCloud, AccountCheck)
{
    auto cloud = cloudFor(backendFor(owner));
    EXPECT_TRUE(cloud->refreshAccount());

    // An account without a password in the keychain gets a different answer from one whose
    // password the server turns down, which is tested below.
    auto nobody = cloudFor(backendFor("nobody-in-the-keychain"));
    EXPECT_FALSE(nobody->refreshAccount());
    EXPECT_EQ(lines.last(), "plmr-cloud: cloud library unavailable (3) — staying local");

    const QString user = makeUser("forgetful");
    // The right password is taken out first, so that the wrong one is what the keychain holds.
    Keychain::shared().remove(service, user);
    ASSERT_TRUE(Keychain::shared().add(service, user, "not-the-password", "test"));
    auto wrong = cloudFor(backendFor(user));
    EXPECT_FALSE(wrong->refreshAccount());
    EXPECT_EQ(lines.last(), "plmr-cloud: account check failed — the server refused the account's password");
}

TEST_F(CouchCloud, PasswordChangedOnTheServerIsAnAccountChange)
{
    const QString user = makeUser("moving");
    auto cloud = cloudFor(backendFor(user));
    cloud->observeAccount();
    ASSERT_TRUE(cloud->refreshAccount());

    const QStringList userDoc{"_users", "org.couchdb.user:" + user};
    // The document is read and written back whole, since it carries the revision without which
    // CouchDB would answer 409 instead of 201.
    QJsonObject doc = QJsonDocument::fromJson(admin({"GET", userDoc, {}, std::nullopt}).body).object();
    doc.insert("password", "changed-elsewhere");
    ASSERT_EQ(admin({"PUT", userDoc, {}, QJsonDocument(doc).toJson()}).status, 201);

    // The server refuses the fetch: an error, not an empty list of changes.
    const auto refused = cloud->fetchChanges(CloudZone::sorv);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, CloudErrorCode::notAuthenticated);
    // The new account check runs on the global thread pool. Without this wait, isAvailable() and
    // lines could still show the state before it.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(cloud->isAvailable());
    EXPECT_EQ(lines.last(), "plmr-cloud: account check failed — the server refused the account's password");
}
