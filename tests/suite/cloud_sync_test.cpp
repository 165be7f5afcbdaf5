// The cloud module over the fault-injecting backend: batching, retries, missing zones, the
// account check, change tokens, assets and shares.
#include "suite/cloud_share.h"
#include "suite/pellimar_cloud.h"

#include "cloud_fake_backend.h"
#include "cloud_results.h"
#include "support/temp_dir.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace sorv;
using sorv::test::FakeCloudBackend;
using sorv::test::errorsOf;
using sorv::test::savedOf;
using sorv::test::TempDir;

namespace {

// The change tag stays empty, which the fake backend takes as a record the client believes to be
// new. The id lists the record name before the zone.
CloudRecord makeRecord(const QString& zone, const QString& name, int value = 0)
{
    CloudRecord r;
    r.id = {name, {zone, CloudZoneID::defaultOwner}};
    r.recordType = QStringLiteral("Take");
    r.fields.insert(QStringLiteral("value"), value);
    return r;
}

// Names run from prefix + "0" to prefix + (count - 1), and each value is its index. Two calls with
// the same prefix name the same records, so a test that needs further records must pass another
// prefix.
std::vector<CloudRecord> makeRecords(const QString& zone, int count, const QString& prefix = QStringLiteral("r"))
{
    std::vector<CloudRecord> out;
    for (int i = 0; i < count; ++i)
        out.push_back(makeRecord(zone, prefix + QString::number(i), i));
    return out;
}

// The description carries the code's number because the expected lines end in the same words, such
// as "error 10" for permissionFailure. The list of partial errors is empty, so the error names no
// record or zone.
CloudError cloudError(CloudErrorCode code, std::optional<double> retryAfter = std::nullopt)
{
    return {code, QStringLiteral("error %1").arg(int(code)), retryAfter, {}};
}

// Keeps the order, so comparing two of these lists also checks the order of the records.
std::vector<QString> names(const std::vector<CloudRecord>& records)
{
    std::vector<QString> out;
    for (const CloudRecord& r : records)
        out.push_back(r.id.recordName);
    return out;
}

// Runs the cloud module against the fake backend with its surroundings replaced: printed lines are
// collected, waits are noted instead of slept, and settings live in a temporary ini file. A test
// that assigns a new backend must build its own PellimarCloud from services() afterwards, because
// the cloud member keeps the backend it was made with.
class CloudSync : public ::testing::Test {
protected:
    // Takes the backend that is current at the time of the call. The handlers capture the fixture,
    // so an instance built from them must not be used after the fixture is gone.
    PellimarCloud::Services services()
    {
        PellimarCloud::Services s;
        s.backend = backend;
        // Locked because some tests run the module on several threads at once, and lines may then
        // arrive from any of them.
        s.print = [this](const QString& line) {
            QMutexLocker lock(&linesMutex);
            lines.append(line);
        };
        // Returns at once, so retry tests take no real time. The list has no lock, so it suits
        // only tests whose retries run on one thread.
        s.wait = [this](double seconds) { waits.push_back(seconds); };
        // Opens the same ini file on each call, which lets a test look at the stored tokens, or
        // plant a value, through a QSettings of its own.
        s.settings = [this] { return std::make_unique<QSettings>(dir.file("defaults.ini"), QSettings::IniFormat); };
        return s;
    }
    // Empties the list as it returns it, so each check sees only what was printed since the
    // previous call.
    QStringList takeLines()
    {
        QMutexLocker lock(&linesMutex);
        return std::exchange(lines, {});
    }
    // Counts the names in each request sent to the current backend, refused tries and retries
    // included.
    std::vector<size_t> requestSizes() const
    {
        std::vector<size_t> out;
        for (const auto& request : backend->modifyRequests())
            out.push_back(request.size());
        return out;
    }
    // Creates the zones before the test proper, as the fake refuses a save into a zone it does not
    // have. The lines printed on the way are dropped so that later checks start from an empty
    // list.
    void bootstrapAll()
    {
        cloud.bootstrapZones(std::vector<CloudZone>(allCloudZones.begin(), allCloudZones.end()));
        takeLines();
    }

    TempDir dir;
    std::shared_ptr<FakeCloudBackend> backend = std::make_shared<FakeCloudBackend>();
    QMutex linesMutex;
    QStringList lines;
    std::vector<double> waits;
    // Must stay the last member. Its initializer calls services(), which reads backend, and its
    // handlers use the members above; being last, it is built after them and destroyed before
    // them.
    PellimarCloud cloud{services()};
};

} // namespace

// Checks the split on both sides of the limit, and that results come back in the order sent.
TEST_F(CloudSync, SavesInOrderedBatchesOfAtMost400)
{
    struct Case {
        int records;
        std::vector<size_t> requests;
    };
    // No records means no request at all, 400 still fit in one, and 401 spill a single record into
    // a second. For 801 the split is 400, 400 and 1.
    const std::vector<Case> cases = {{0, {}}, {1, {1}}, {400, {400}}, {401, {400, 1}}, {801, {400, 400, 1}}};
    bootstrapAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        // A backend for each case keeps the request count to that case alone. It has to be
        // assigned before services() is called, or the new instance would talk to the old one.
        auto fresh = std::make_shared<FakeCloudBackend>();
        backend = fresh;
        PellimarCloud sync(services());
        sync.bootstrapZones({CloudZone::sorv});
        const std::vector<CloudRecord> records = makeRecords("sorv", c.records);
        const std::vector<CloudRecord> saved = savedOf(sync.save(records));
        EXPECT_EQ(requestSizes(), c.requests);
        EXPECT_EQ(names(saved), names(records));
        // The records were sent without a tag, so a tag here shows that the result holds the
        // server's version and not the copy that was sent.
        if (!saved.empty()) {
            EXPECT_FALSE(saved.front().changeTag.isEmpty());
        }
    }
}

// One fault is queued for each case, so a module that retries succeeds on its second try, and one
// that does not reports the fault.
TEST_F(CloudSync, RetriesAfterTheDelayTheErrorCallsFor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        CloudError error;
        std::optional<double> wait; // none: not retried
        QString line;
    };
    // A retry-after that is finite and not negative is used as it stands, whatever the code:
    // serverRejectedRequest with 12 waits 12 seconds. A negative, NaN or infinite one counts as
    // absent, and then the code decides. The three busy codes fall back to 3 seconds, while
    // serverRejectedRequest has no default and is not retried.
    const std::vector<Case> cases = {
        {"rate limited, no retry-after", cloudError(CloudErrorCode::requestRateLimited), 3.0,
         "plmr-cloud: rate limited — retrying in 3.0s"},
        {"zone busy", cloudError(CloudErrorCode::zoneBusy), 3.0, "plmr-cloud: rate limited — retrying in 3.0s"},
        {"service unavailable", cloudError(CloudErrorCode::serviceUnavailable), 3.0,
         "plmr-cloud: rate limited — retrying in 3.0s"},
        {"retry-after 2.5", cloudError(CloudErrorCode::requestRateLimited, 2.5), 2.5,
         "plmr-cloud: rate limited — retrying in 2.5s"},
        {"retry-after on another code", cloudError(CloudErrorCode::serverRejectedRequest, 12), 12.0,
         "plmr-cloud: rate limited — retrying in 12.0s"},
        {"negative retry-after refused", cloudError(CloudErrorCode::requestRateLimited, -4), 3.0,
         "plmr-cloud: rate limited — retrying in 3.0s"},
        {"NaN retry-after refused", cloudError(CloudErrorCode::zoneBusy, nan), 3.0,
         "plmr-cloud: rate limited — retrying in 3.0s"},
        {"infinite retry-after refused", cloudError(CloudErrorCode::zoneBusy, inf), 3.0,
         "plmr-cloud: rate limited — retrying in 3.0s"},
        {"negative retry-after, code without a default", cloudError(CloudErrorCode::serverRejectedRequest, -1),
         std::nullopt, "plmr-cloud: save failed — error 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend = std::make_shared<FakeCloudBackend>();
        // The list belongs to the fixture and would otherwise carry the waits of the case before.
        waits.clear();
        PellimarCloud sync(services());
        sync.bootstrapZones({CloudZone::sorv});
        takeLines();
        backend->failNextModify(c.error);
        const auto result = sync.save(makeRecords("sorv", 2));
        EXPECT_EQ(takeLines(), QStringList{c.line});
        if (c.wait) {
            EXPECT_EQ(waits, std::vector<double>{*c.wait});
            EXPECT_EQ(savedOf(result).size(), 2u);
            // The refused request and its retry both carry the two records, as a refusal of the
            // whole request saves neither.
            EXPECT_EQ(requestSizes(), (std::vector<size_t>{2, 2}));
        } else {
            EXPECT_TRUE(waits.empty());
            // With no retry, the error of the request is reported for each record in it.
            EXPECT_EQ(errorsOf(result),
                      (std::map<QString, std::optional<CloudErrorCode>>{{"r0", c.error.code}, {"r1", c.error.code}}));
        }
    }
}

TEST_F(CloudSync, GivesUpABatchAfterBoundedRetriesAndSendsTheNext)
{
    bootstrapAll();
    // One fault more than maxRetries, because the first try uses one as well. With 5 retries, six
    // faults are spent on the first batch, and the second batch finds the queue empty.
    for (int i = 0; i <= PellimarCloud::maxRetries; ++i)
        backend->failNextModify(cloudError(CloudErrorCode::requestRateLimited));
    const auto result = cloud.save(makeRecords("sorv", 401));
    // A wait comes before each retry and none after the last refusal.
    EXPECT_EQ(waits.size(), size_t(PellimarCloud::maxRetries));
    const QStringList printed = takeLines();
    EXPECT_EQ(printed.last(), "plmr-cloud: save failed — error 7 (gave up after 5 retries)");
    const std::vector<CloudRecord> saved = savedOf(result);
    // Records r0 to r399 made up the batch that was given up, so only r400, alone in the second
    // batch, is saved.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id.recordName, "r400");
    const auto errors = errorsOf(result);
    EXPECT_EQ(errors.at("r0"), CloudErrorCode::requestRateLimited);
    EXPECT_EQ(errors.at("r399"), CloudErrorCode::requestRateLimited);
}

// The fault is injected while the zones still exist on the backend, so the second try passes
// whatever was asked for. What the cases tell apart is which zones the module asks to have created
// again.
TEST_F(CloudSync, MissingZoneIsRecreatedAndTheBatchSavedAgain)
{
    struct Case {
        const char* what;
        std::vector<CloudRecord> batch;
        CloudError error;
        std::vector<QString> recreated; // zones asked for after the failure
        size_t saved;
    };
    CloudRecord inSorv = makeRecord("sorv", "a"), inStrofe = makeRecord("strofe", "b");
    // Names only the record in strofe, although the batch starts with one in sorv. Recreating the
    // first record's zone would therefore fail this case.
    CloudError partial{CloudErrorCode::partialFailure, "partial", {}, {}};
    partial.partialErrors.push_back({inStrofe.id, CloudErrorCode::zoneNotFound, "zone not found"});
    // An error that names no record puts all zones of the batch in doubt, so both sorv and strofe
    // are asked for; one with partial errors narrows it to the zones named there. The last case
    // uses "quistrobane", the name under which CloudZone::morvelin is known to the server.
    const std::vector<Case> cases = {
        {"zone not found", makeRecords("vindle", 3), cloudError(CloudErrorCode::zoneNotFound), {"vindle"}, 3},
        {"user deleted zone", makeRecords("vindle", 1), cloudError(CloudErrorCode::userDeletedZone), {"vindle"}, 1},
        {"the zone named by the partial error, not the first record's", {inSorv, inStrofe}, partial, {"strofe"}, 2},
        {"every zone of the batch",
         {inSorv, inStrofe},
         cloudError(CloudErrorCode::zoneNotFound),
         {"sorv", "strofe"},
         2},
        {"morvelin's raw value",
         makeRecords("quistrobane", 1),
         cloudError(CloudErrorCode::zoneNotFound),
         {"quistrobane"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend = std::make_shared<FakeCloudBackend>();
        PellimarCloud sync(services());
        sync.bootstrapZones(std::vector<CloudZone>(allCloudZones.begin(), allCloudZones.end()));
        takeLines();
        backend->failNextModify(c.error);
        // The bootstrap has already sent zone requests, so the check below counts from here and
        // allows exactly one more.
        const size_t zoneRequestsBefore = backend->zoneRequests().size();
        const std::vector<CloudRecord> saved = savedOf(sync.save(c.batch));
        const QStringList printed = takeLines();
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_EQ(printed.first(), "plmr-cloud: zone missing — recreating");
        ASSERT_EQ(backend->zoneRequests().size(), zoneRequestsBefore + 1);
        EXPECT_EQ(backend->zoneRequests().back(), c.recreated);
        // Every other zone counts as not created any more.
        EXPECT_EQ(sync.bootstrapped(), QSet<QString>(c.recreated.begin(), c.recreated.end()));
        EXPECT_EQ(saved.size(), c.saved);
    }
}

// A name that is not among the module's own zones cannot be recreated, so the batch is not sent a
// second time. Both records carry the zone error, although the line about recreating is still
// printed.
TEST_F(CloudSync, ZoneMissingOutsideTheFamilyZonesFailsTheBatch)
{
    bootstrapAll();
    backend->failNextModify(cloudError(CloudErrorCode::zoneNotFound));
    EXPECT_EQ(errorsOf(cloud.save(makeRecords("elsewhere", 2))),
              (std::map<QString, std::optional<CloudErrorCode>>{{"r0", CloudErrorCode::zoneNotFound},
                                                                {"r1", CloudErrorCode::zoneNotFound}}));
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: zone missing — recreating"});
    EXPECT_EQ(backend->modifyRequests().size(), 1u);
}

// Here the zone is really gone while the module still counts it as created. The fake then refuses
// the whole request and names only record b, so a is not saved on the first try either, and both
// must be sent again once strofe is back.
TEST_F(CloudSync, ZoneDroppedOnTheServerIsRecreated)
{
    bootstrapAll();
    backend->dropZone("strofe");
    const std::vector<CloudRecord> saved = savedOf(cloud.save({makeRecord("sorv", "a"), makeRecord("strofe", "b")}));
    EXPECT_EQ(names(saved), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(backend->zoneRequests().back(), std::vector<QString>{"strofe"});
}

TEST_F(CloudSync, PerRecordErrorsAreReportedAndPassingOnesRetried)
{
    bootstrapAll();
    int rateLimited = 0;
    // Refuses r1 on each try but r2 only on the first, since the counter is 0 just once. The first
    // request thus saves r0 and r3 and leaves one record worth retrying.
    backend->setRecordFault([&](const CloudRecord& r) -> std::optional<CloudItemError> {
        if (r.id.recordName == "r1")
            return CloudItemError{r.id, CloudErrorCode::serverRejectedRequest, "too large"};
        if (r.id.recordName == "r2" && rateLimited++ == 0)
            return CloudItemError{r.id, CloudErrorCode::requestRateLimited, "slow down"};
        return std::nullopt;
    });
    const auto result = cloud.save(makeRecords("sorv", 4));
    // r2 is saved last, in a request of its own, yet takes its place between r0 and r3 in the
    // result.
    EXPECT_EQ(names(savedOf(result)), (std::vector<QString>{"r0", "r2", "r3"})) << "in the order asked";
    EXPECT_EQ(errorsOf(result),
              (std::map<QString, std::optional<CloudErrorCode>>{{"r0", std::nullopt},
                                                                {"r1", CloudErrorCode::serverRejectedRequest},
                                                                {"r2", std::nullopt},
                                                                {"r3", std::nullopt}}));
    EXPECT_EQ(
        takeLines(),
        (QStringList{"plmr-cloud: record r1 not saved — too large", "plmr-cloud: rate limited — retrying in 3.0s"}));
    // The retry holds r2 alone: saved records are not sent twice, and r1 failed with an error that
    // a retry would not cure.
    EXPECT_EQ(backend->modifyRequests().back(), std::vector<QString>{"r2"});
}

// permissionFailure comes without a retry-after and is not retried, so the sizes 400 and 1 are two
// different batches. The failure of the first must not hold back the second.
TEST_F(CloudSync, OtherFailurePrintsOneLineAndTheNextBatchStillGoes)
{
    bootstrapAll();
    backend->failNextModify(cloudError(CloudErrorCode::permissionFailure));
    const auto result = cloud.save(makeRecords("sorv", 401));
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: save failed — error 10"});
    EXPECT_EQ(requestSizes(), (std::vector<size_t>{400, 1}));
    EXPECT_EQ(names(savedOf(result)), std::vector<QString>{"r400"});
    const auto errors = errorsOf(result);
    EXPECT_EQ(errors.at("r0"), CloudErrorCode::permissionFailure);
    EXPECT_EQ(errors.at("r399"), CloudErrorCode::permissionFailure);
}

TEST_F(CloudSync, AccountCheck)
{
    struct Case {
        CloudResult<CloudAccountStatus> answer;
        bool available;
        QStringList lines;
    };
    // The number in the line is the value of the status, such as 3 for noAccount. A check that
    // fails itself also counts as unavailable, but prints its description instead.
    const std::vector<Case> cases = {
        {CloudAccountStatus::available, true, {}},
        {CloudAccountStatus::noAccount, false, {"plmr-cloud: cloud library unavailable (3) — staying local"}},
        {CloudAccountStatus::couldNotDetermine, false, {"plmr-cloud: cloud library unavailable (0) — staying local"}},
        {CloudAccountStatus::temporarilyUnavailable, false, {"plmr-cloud: cloud library unavailable (4) — staying local"}},
        {CloudError{CloudErrorCode::networkFailure, "connection refused", {}, {}},
         false,
         {"plmr-cloud: account check failed — connection refused"}},
    };
    // All cases run on one instance in this order, so the second also shows that an earlier
    // "available" is taken back.
    for (const Case& c : cases) {
        backend->setAccount(c.answer);
        EXPECT_EQ(cloud.refreshAccount(), c.available);
        EXPECT_EQ(cloud.isAvailable(), c.available);
        EXPECT_EQ(takeLines(), c.lines);
    }
}

// Two calls on one instance register two observers, and each of them asks for the account once per
// change.
TEST_F(CloudSync, AccountChangesAreFollowedWhileTheInstanceLives)
{
    cloud.observeAccount();
    cloud.observeAccount();
    backend->changeAccount(CloudAccountStatus::available);
    // Waits for the global thread pool, so that checks started there have finished before their
    // outcome is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(cloud.isAvailable());
    EXPECT_EQ(backend->accountChecks(), 2); // one check per observer

    // The fake has no way to remove an observer, so it still calls the handler of the destroyed
    // instance. That handler must do nothing: the count goes from 2 to 4, where 5 would mean the
    // dead instance had asked too.
    auto gone = std::make_unique<PellimarCloud>(services());
    gone->observeAccount();
    gone.reset();
    backend->changeAccount(CloudAccountStatus::noAccount);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(backend->accountChecks(), 4); // the two observers of the instance still alive
    EXPECT_FALSE(cloud.isAvailable());
}

// The instance is new and its zones are not bootstrapped, so the five calls below start without a
// known account.
TEST_F(CloudSync, WithoutAnAccountNothingIsSentAfterAskingAgainAndEachCallSaysWhy)
{
    struct Case {
        const char* what;
        CloudResult<CloudAccountStatus> account;
        CloudErrorCode code;
    };
    // A missing account becomes notAuthenticated, while a failed check passes on its own error. A
    // caller can thus tell "signed out" from "could not ask".
    const std::vector<Case> cases = {
        {"no account", CloudAccountStatus::noAccount, CloudErrorCode::notAuthenticated},
        {"account check failed", cloudError(CloudErrorCode::networkFailure), CloudErrorCode::networkFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend = std::make_shared<FakeCloudBackend>();
        backend->setAccount(c.account);
        PellimarCloud sync(services());
        const auto saved = sync.save(makeRecords("sorv", 3));
        const auto deleted = sync.deleteRecords({makeRecord("sorv", "x").id});
        const std::optional<CloudError> bootstrap = sync.bootstrapZones({CloudZone::sorv});
        const auto changes = sync.fetchChanges(CloudZone::sorv);
        const auto share = sync.shareRecord(makeRecord("sorv", "y"), "Song");
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().code, c.code);
        ASSERT_FALSE(deleted.ok());
        EXPECT_EQ(deleted.error().code, c.code);
        ASSERT_TRUE(bootstrap);
        EXPECT_EQ(bootstrap->code, c.code);
        ASSERT_FALSE(changes.ok());
        EXPECT_EQ(changes.error().code, c.code);
        ASSERT_FALSE(share.ok());
        EXPECT_EQ(share.error().code, c.code);
        // One check for each of the five calls: a negative answer is not remembered, so signing in
        // later takes effect on the next call.
        EXPECT_EQ(backend->accountChecks(), 5);
        EXPECT_TRUE(backend->modifyRequests().empty());
        EXPECT_TRUE(backend->zoneRequests().empty());
        EXPECT_TRUE(backend->changeRequests().empty());
    }
}

TEST_F(CloudSync, BootstrapCreatesOnlyMissingZonesOnce)
{
    // Naming sorv twice must not list it twice in the printed line, which uses the server's zone
    // names and so shows morvelin as quistrobane.
    EXPECT_EQ(cloud.bootstrapZones({CloudZone::sorv, CloudZone::morvelin, CloudZone::sorv}), std::nullopt);
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: zones ready — sorv, quistrobane"});
    const int checks = backend->accountChecks();
    EXPECT_EQ(cloud.bootstrapZones({CloudZone::sorv}), std::nullopt);
    // The account is asked for again although the zone is known, but no second zone request goes
    // out and nothing is printed.
    EXPECT_EQ(backend->accountChecks(), checks + 1);
    EXPECT_EQ(backend->zoneRequests().size(), 1u);
    EXPECT_TRUE(takeLines().isEmpty());

    backend->failNextZoneSave(cloudError(CloudErrorCode::quotaExceeded));
    const std::optional<CloudError> refused = cloud.bootstrapZones({CloudZone::hobb});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, CloudErrorCode::quotaExceeded);
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: zone bootstrap failed — error 25"});
    // A refused zone must not be marked as created, or the module would go on as if it existed.
    EXPECT_FALSE(cloud.bootstrapped().contains("hobb"));
}

// The eight threads ask for the same zones at once. How the zones are spread over the requests
// does not matter, so the names of all requests are put together before counting.
TEST_F(CloudSync, ConcurrentBootstrapsCreateEachZoneOnce)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 8; ++i) {
        // QThread::create returns a thread that has not started and belongs to the caller, hence
        // the unique_ptr and the separate start().
        threads.emplace_back(QThread::create(
            [this] { cloud.bootstrapZones(std::vector<CloudZone>(allCloudZones.begin(), allCloudZones.end())); }));
        threads.back()->start();
    }
    // Each thread has to finish before the backend is read, and before its QThread is destroyed,
    // which Qt does not allow while it runs.
    for (auto& t : threads)
        t->wait();
    std::vector<QString> created;
    for (const auto& request : backend->zoneRequests())
        created.insert(created.end(), request.begin(), request.end());
    // Creating a zone twice would add its name a second time and push the count above the number
    // of zones.
    EXPECT_EQ(created.size(), allCloudZones.size());
    EXPECT_EQ(cloud.bootstrapped().size(), qsizetype(allCloudZones.size()));
}

// The 401 saved ids and one unknown id make 402, which go out as requests of 400 and 2.
TEST_F(CloudSync, DeletesInBatchesAndReportsWhatFailed)
{
    bootstrapAll();
    const std::vector<CloudRecord> records = makeRecords("sorv", 401);
    cloud.save(records);
    std::vector<CloudRecordID> ids;
    for (const CloudRecord& r : records)
        ids.push_back(r.id);
    // The fake answers unknownItem for this id. The module has to turn that into success, because
    // the record is absent, as the caller wanted.
    ids.push_back(makeRecord("sorv", "never-saved").id); // already gone: not a failure
    const size_t before = backend->modifyRequests().size();
    const auto deleted = cloud.deleteRecords(ids);
    EXPECT_EQ(backend->modifyRequests().size(), before + 2);
    EXPECT_TRUE(backend->recordNames("sorv").empty());
    EXPECT_TRUE(takeLines().isEmpty());
    ASSERT_TRUE(deleted.ok());
    ASSERT_EQ(deleted.value().size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(deleted.value()[i].id, ids[i]);
        EXPECT_FALSE(deleted.value()[i].error) << i;
    }

    // A request refused by the server still gives an ok result, with the error placed on each id.
    // That differs from a missing account, where the call as a whole fails.
    backend->failNextModify(cloudError(CloudErrorCode::networkFailure));
    const auto refused = cloud.deleteRecords({ids[0]});
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: delete failed — error 4"});
    ASSERT_TRUE(refused.ok());
    ASSERT_EQ(refused.value().size(), 1u);
    ASSERT_TRUE(refused.value()[0].error);
    EXPECT_EQ(refused.value()[0].error->code, CloudErrorCode::networkFailure);
}

// The five saves take positions 1 to 5 in the zone's log, so the first fetch leaves the token
// "fake:1:5", and the later deletion becomes change 6.
TEST_F(CloudSync, ChangeTokensFollowEachFetch)
{
    bootstrapAll();
    cloud.save(makeRecords("sorv", 5));
    QSettings defaults(dir.file("defaults.ini"), QSettings::IniFormat);
    // Saving alone must not store a token, or the first fetch would skip what other devices had
    // written.
    EXPECT_FALSE(defaults.contains("plmr.cloud.token.sorv"));

    EXPECT_EQ(cloud.fetchChanges(CloudZone::sorv).value().records.size(), 5u);
    EXPECT_EQ(backend->changeRequests().back(), std::nullopt);
    defaults.sync();
    EXPECT_TRUE(defaults.contains("plmr.cloud.token.sorv"));

    // Nothing new: a fetch that went through, with nothing in it.
    const auto nothingNew = cloud.fetchChanges(CloudZone::sorv);
    ASSERT_TRUE(nothingNew.ok());
    EXPECT_TRUE(nothingNew.value().records.empty());
    EXPECT_TRUE(nothingNew.value().deletions.empty());
    // Comparing with the token stored now works because a fetch with nothing new hands back the
    // position it was given.
    EXPECT_EQ(backend->changeRequests().back(), cloud.loadToken(CloudZone::sorv));

    cloud.deleteRecords({makeRecord("sorv", "r2").id});
    // Only the deletion lies after the stored position. A fetch from the start would bring the
    // other four records as well.
    const PellimarCloud::Changes changes = cloud.fetchChanges(CloudZone::sorv).value();
    EXPECT_TRUE(changes.records.empty());
    ASSERT_EQ(changes.deletions.size(), 1u);
    EXPECT_EQ(changes.deletions[0].recordName, "r2");
}

// After three saves the stored token is "fake:1:3", and raising the epoch to 2 makes the backend
// refuse it. The module is expected to start over by itself, within the same call.
TEST_F(CloudSync, ExpiredTokenMeansAFullResync)
{
    bootstrapAll();
    cloud.save(makeRecords("sorv", 3));
    cloud.fetchChanges(CloudZone::sorv);
    const std::optional<QByteArray> old = cloud.loadToken(CloudZone::sorv);
    backend->expireTokens();
    takeLines();
    const PellimarCloud::Changes changes = cloud.fetchChanges(CloudZone::sorv).value();
    EXPECT_EQ(changes.records.size(), 3u);
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: change token expired for sorv — full resync"});
    const auto requests = backend->changeRequests();
    // The last two requests show the order: first the old token, then none, which asks for the
    // zone from the start.
    EXPECT_EQ(requests[requests.size() - 2], old);
    EXPECT_EQ(requests.back(), std::nullopt);
    EXPECT_NE(cloud.loadToken(CloudZone::sorv), old);
}

TEST_F(CloudSync, FailedFetchIsAnErrorAndKeepsTheToken)
{
    bootstrapAll();
    cloud.save(makeRecords("sorv", 3));
    cloud.fetchChanges(CloudZone::sorv);
    const std::optional<QByteArray> token = cloud.loadToken(CloudZone::sorv);
    // Queued before the save below, which does not use it up, as faults for changes are kept apart
    // from those for saves.
    backend->failNextChanges(cloudError(CloudErrorCode::networkFailure));
    cloud.save(makeRecords("sorv", 2, "new"));
    takeLines();
    const auto refused = cloud.fetchChanges(CloudZone::sorv);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, CloudErrorCode::networkFailure);
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: fetch failed for sorv — error 4"});
    EXPECT_EQ(cloud.loadToken(CloudZone::sorv), token);
    // Two records prove that the token neither moved nor was lost: had it moved past the new ones
    // there would be none, and without it all five would come back.
    EXPECT_EQ(cloud.fetchChanges(CloudZone::sorv).value().records.size(), 2u);
}

// Pages of 100 turn 401 changes into five requests, four full and one with a single record. The
// empty fetch at the end shows that the position of the last page was the one stored.
TEST_F(CloudSync, FollowsEveryPageWhileMoreAreComing)
{
    bootstrapAll();
    backend->setChangesPageSize(100);
    cloud.save(makeRecords("sorv", 401));
    const PellimarCloud::Changes changes = cloud.fetchChanges(CloudZone::sorv).value();
    EXPECT_EQ(changes.records.size(), 401u);
    EXPECT_EQ(backend->changeRequests().size(), 5u);
    EXPECT_TRUE(cloud.fetchChanges(CloudZone::sorv).value().records.empty());
}

TEST_F(CloudSync, TokenStorage)
{
    EXPECT_EQ(PellimarCloud::tokenKey(CloudZone::sorv), "plmr.cloud.token.sorv");
    // The key is built from the server's zone name, not from the name of the enumerator.
    EXPECT_EQ(PellimarCloud::tokenKey(CloudZone::morvelin), "plmr.cloud.token.quistrobane");
    cloud.saveToken(QByteArray("fake:1:9"), CloudZone::hobb);
    EXPECT_EQ(cloud.loadToken(CloudZone::hobb), QByteArray("fake:1:9"));
    // Saving no token removes the key, so the next fetch starts from the beginning of the zone.
    cloud.saveToken(std::nullopt, CloudZone::hobb);
    QSettings defaults(dir.file("defaults.ini"), QSettings::IniFormat);
    EXPECT_FALSE(defaults.contains("plmr.cloud.token.hobb"));
    // Something else under the key reads as no token.
    defaults.setValue("plmr.cloud.token.hobb", 42);
    defaults.sync();
    EXPECT_EQ(cloud.loadToken(CloudZone::hobb), std::nullopt);
}

TEST_F(CloudSync, CopyAsset)
{
    // The length is passed because the data begins with a zero byte, at which a plain literal
    // would end. The bytes also show that the copy is binary.
    test::writeFile(dir.file("source.bin"), QByteArray("\x00\x01\xff", 3));
    // The old file is longer than the new content, so leftover bytes would show if it were
    // overwritten in place instead of replaced.
    test::writeFile(dir.file("dest.bin"), "older and longer");
    const CloudAsset asset = PellimarCloud::makeAsset(dir.file("source.bin"));
    EXPECT_EQ(cloud.copyAsset(asset, dir.file("dest.bin")), dir.file("dest.bin"));
    EXPECT_EQ(test::readFile(dir.file("dest.bin")), QByteArray("\x00\x01\xff", 3));

    // No asset, or an asset without a file, means there is nothing to copy, so the answer is empty
    // and no line is printed. A path whose file is gone is a failure and does print one.
    EXPECT_EQ(cloud.copyAsset(std::nullopt, dir.file("dest.bin")), std::nullopt);
    EXPECT_EQ(cloud.copyAsset(CloudAsset{}, dir.file("dest.bin")), std::nullopt);
    EXPECT_TRUE(takeLines().isEmpty());

    EXPECT_EQ(cloud.copyAsset(CloudAsset{dir.file("gone.bin")}, dir.file("dest.bin")), std::nullopt);
    const QStringList printed = takeLines();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith("plmr-cloud: asset copy failed — "));
}

TEST_F(CloudSync, Shares)
{
    // No zones are bootstrapped beforehand, so sharing has to create vindle itself.
    const auto zone = cloud.shareZone(CloudZone::vindle, "Band");
    ASSERT_TRUE(zone.ok());
    EXPECT_TRUE(CloudShare::isZoneShare(zone.value()));
    EXPECT_EQ(zone.value().fields.value("title").toString(), "Band");
    EXPECT_TRUE(cloud.bootstrapped().contains("vindle"));
    takeLines();
    // A second share of the same zone meets the first one on the server.
    const auto again = cloud.shareZone(CloudZone::vindle, "Again");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, CloudErrorCode::serverRecordChanged);
    EXPECT_EQ(takeLines(), QStringList{"plmr-cloud: zone share failed — record changed"});

    const CloudRecord root = makeRecord("vindle", "song");
    const auto share = cloud.shareRecord(root, "One song");
    ASSERT_TRUE(share.ok());
    EXPECT_EQ(share.value().fields.value("root").toString(), "song");
    const std::vector<QString> saved = backend->modifyRequests().back();
    // Root and share travel in one request, root first, and the share refers to the root by its
    // record name.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], "song");
    EXPECT_EQ(saved[1], share.value().id.recordName);

    backend->failNextModify(cloudError(CloudErrorCode::networkFailure));
    const auto refused = cloud.shareRecord(root, "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, CloudErrorCode::networkFailure);
    EXPECT_EQ(takeLines().last(), "plmr-cloud: record share failed — error 4");
}
