// The request layer's mapping of replies to failures, and the session with its cache.
#include "social/qx_social_client.h"
#include "social/qx_social_credentials.h"
#include "social_fakes.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;

namespace {

// Checks how replies become JSON objects or Failure values, and how a session is resolved, cached
// and then used to upload blobs and create records. Each test sets up a MemoryKeychain and a
// transport first and installs both through a SocialTestScope, which is how the QXSocial free
// functions reach them. Single replies come from a FakeTransport with a canned answer; whole
// sign-ins run against FakeServer, whose fault hook can answer a request in its place. Results are
// read from the call's value or Failure, from the requests the transport recorded, and from the
// keychain's items.
struct ReplyCase {
    const char* name;
    HttpReply reply;
    std::optional<Failure> expected; // nullopt: the call succeeds
};

} // namespace

// A failing reply is worded by the first of these that is usable: a string message, then a string
// error, then "http" with the status. The token errors are sorted out before that, so a 400 can
// still mean bad credentials.
TEST(QXSocialRequest, MapsStatusAndBodyToFailures)
{
    // For example, a 500 with message 5 and error "Y" gives server("Y"): the number is passed over
    // because it is not a string. A body that is not a JSON object offers neither field, so a 502
    // with "[1,2]" ends as "http 502".
    const std::vector<ReplyCase> cases = {
        {"2xx object", jsonReply(200, {{"a", 1}}), std::nullopt},
        {"204 empty", rawReply(204, ""), std::nullopt},
        {"no connection", transportFailure(), Failure::offline()},
        {"401", jsonReply(401, {{"message", "nope"}}), Failure::badCredentials()},
        {"expired token", jsonReply(400, {{"error", "ExpiredToken"}, {"message", "Token has expired"}}),
         Failure::badCredentials()},
        {"invalid token", jsonReply(400, {{"error", "InvalidToken"}}), Failure::badCredentials()},
        {"other 400 keeps the message", jsonReply(400, {{"error", "InvalidRequest"}, {"message", "bad thing"}}),
         Failure::server("bad thing")},
        {"500 error only", jsonReply(500, {{"error", "X"}}), Failure::server("X")},
        {"message not a string", jsonReply(500, {{"message", 5}, {"error", "Y"}}), Failure::server("Y")},
        {"not JSON", rawReply(500, "<html>oops</html>"), Failure::server("http 500")},
        {"array body", rawReply(502, "[1,2]"), Failure::server("http 502")},
        {"redirect not followed", rawReply(302, ""), Failure::server("http 302")},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeychain keychain;
        // The reply is captured by reference, which holds because the transport and scope are
        // rebuilt for each row and end before c does.
        auto transport = std::make_shared<FakeTransport>([&](const HttpRequest&) { return c.reply; });
        SocialTestScope scope(transport, &keychain);
        // failureOf turns a thrown Failure into a value and gives nullopt when the call returns,
        // so success and failure rows share one comparison.
        const auto failure = failureOf([] { QXSocial::request("https://x.test/xrpc/a", "GET", std::nullopt, {}); });
        EXPECT_EQ(failure, c.expected) << (failure ? failure->what() : "no failure");
    }
}

// With a 2xx status, a body of the wrong shape is not a failure of the request layer. Callers must
// therefore check for the fields they need, as the session and repo tests below expect them to.
TEST(QXSocialRequest, RepliesThatAreNotObjectsReadAsEmpty)
{
    MemoryKeychain keychain;
    auto transport = std::make_shared<FakeTransport>([](const HttpRequest&) { return rawReply(200, "[1]"); });
    SocialTestScope scope(transport, &keychain);
    EXPECT_TRUE(QXSocial::request("https://x.test/", "GET", std::nullopt, {}).isEmpty());
}

// The transport here would answer 200 to anything, so both failures can only come from checks made
// before sending.
TEST(QXSocialRequest, RefusesBadUrlsAndPlainHttpWithoutSending)
{
    MemoryKeychain keychain;
    auto transport = std::make_shared<FakeTransport>([](const HttpRequest&) { return jsonReply(200, {}); });
    SocialTestScope scope(transport, &keychain);
    EXPECT_EQ(failureOf([] { QXSocial::request("not a url at all", "GET", std::nullopt, {}); }),
              Failure::server("bad url"));
    EXPECT_EQ(failureOf([] { QXSocial::request("http://pds.test/xrpc/x", "POST", "{}", {}); }),
              Failure::server("plain http refused"));
    // Counted before the last step on purpose, since the call made once plain http is allowed does
    // reach the transport.
    EXPECT_TRUE(transport->requests().isEmpty());

    // Starts from the fake network's config and changes one flag, so the only difference from the
    // refused call's rules is the permission for plain http.
    QXSocial::Config c = fakeNetworkConfig();
    c.allowPlainHttp = true;
    QXSocial::setConfigOverride(c);
    EXPECT_NO_THROW(QXSocial::request("http://pds.test/xrpc/x", "GET", std::nullopt, {}));
}

// Headers are compared as an ordered list, so a change that only reorders them fails here too.
TEST(QXSocialRequest, AcceptIsAlwaysJsonAndCallerHeadersKeepTheirOrder)
{
    MemoryKeychain keychain;
    auto transport = std::make_shared<FakeTransport>([](const HttpRequest&) { return jsonReply(200, {}); });
    SocialTestScope scope(transport, &keychain);
    // The caller's "accept" differs in case from the client's "Accept" and is still dropped, so
    // the match must ignore case. Without that, two conflicting Accept headers would go out.
    QXSocial::request("https://x.test/a", "POST", "body",
                      {{"Content-Type", "text/plain"}, {"accept", "text/html"}, {"X-B", "2"}});
    const HttpRequest sent = transport->requests().at(0);
    // The two remaining caller headers keep their relative order, and the client's own Accept goes
    // last.
    const QList<std::pair<QByteArray, QByteArray>> expected = {
        {"Content-Type", "text/plain"}, {"X-B", "2"}, {"Accept", "application/json"}};
    EXPECT_EQ(sent.headers, expected);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, QByteArray("body"));
}

// A full sign-in takes three requests in a fixed order, each needing the one before: the handle
// gives the DID, the DID document gives the server's address, and that server issues the token.
TEST(QXSocialSession, ResolvesHandleDidDocumentAndCreatesSessionOnce)
{
    MemoryKeychain keychain;
    auto [server, transport] = FakeServer::make();
    SocialTestScope scope(transport, &keychain);
    // Spaces, the leading @ and the capitals are all removed before the handle is used: the lookup
    // URL, the session and the request body below all carry "ann.test".
    QXSocial::signIn(" @Ann.Test ", server->password);

    // signIn has already made the three requests, so this returns its session, with the first
    // token the server issued, rather than starting a second exchange.
    const QXSocial::Session s = QXSocial::session();
    EXPECT_EQ(s, (QXSocial::Session{"did:plc:ann", "ann.test", "https://pds.fake.test", "jwt-1"}));
    EXPECT_EQ(transport->calls(),
              (QStringList{"com.atproto.identity.resolveHandle", "/did:plc:ann", "com.atproto.server.createSession"}));
    // Index 2 is the createSession call. It identifies the account by the normalised handle, not
    // by the DID that was just resolved.
    const HttpRequest create = transport->requests().at(2);
    EXPECT_EQ(bodyOf(create), (QJsonObject{{"identifier", "ann.test"}, {"password", server->password}}));
    EXPECT_EQ(transport->requests().at(0).url.toString(),
              "https://api.fake.test/xrpc/com.atproto.identity.resolveHandle?handle=ann.test");

    EXPECT_EQ(QXSocial::session(), s);
    EXPECT_EQ(transport->requests().size(), 3) << "the cached session makes no request";
}

// Breaks one step of the sign-in per row and runs it through both entry points, session() with
// stored credentials and signIn(), which must report the same failure.
TEST(QXSocialSession, FailuresOfEachStep)
{
    struct Case {
        const char* name;
        // Returning nullopt lets the request through to the server's normal answer, so the steps
        // before the broken one still succeed.
        std::function<std::optional<HttpReply>(const HttpRequest&)> fault;
        Failure expected;
    };
    // Builds a fault that answers any URL containing pathPart. Both values are captured by copy
    // because the returned lambda outlives this call. "did:plc" picks out the DID document
    // request, since the handle lookup's URL carries only the handle.
    const auto at = [](const char* pathPart, HttpReply reply) {
        return [pathPart, reply](const HttpRequest& r) -> std::optional<HttpReply> {
            if (r.url.toString().contains(QLatin1String(pathPart)))
                return reply;
            return std::nullopt;
        };
    };
    // The same kind of bad reply means different things at different steps. An unreadable handle
    // lookup is a server failure, while an unreadable createSession reply counts as bad
    // credentials, just like one without a token.
    const std::vector<Case> cases = {
        {"handle unknown", at("resolveHandle", jsonReply(400, {{"message", "Unable to resolve handle"}})),
         Failure::server("Unable to resolve handle")},
        {"resolution without did", at("resolveHandle", jsonReply(200, {{"did", 7}})), Failure::badCredentials()},
        // Garbage (or a body the network layer could not unpack) is not a rejected password.
        {"resolution unreadable", at("resolveHandle", rawReply(200, "\x1f\x8b\x08 not json")),
         Failure::server("the handle lookup's answer could not be read")},
        {"no service", at("did:plc", jsonReply(200, {{"id", "x"}})), Failure::server("no PDS in the DID document")},
        {"service not objects", at("did:plc", jsonReply(200, {{"service", QJsonArray{1}}})),
         Failure::server("no PDS in the DID document")},
        {"no pds entry",
         at("did:plc",
            jsonReply(200, {{"service", QJsonArray{QJsonObject{{"id", "#other"}, {"serviceEndpoint", "https://a"}}}}})),
         Failure::server("no PDS in the DID document")},
        {"pds endpoint not a string",
         at("did:plc",
            jsonReply(200, {{"service", QJsonArray{QJsonObject{{"id", "#atproto_pds"}, {"serviceEndpoint", 1}}}}})),
         Failure::server("no PDS in the DID document")},
        {"pds over plain http",
         at("did:plc",
            jsonReply(
                200,
                {{"alsoKnownAs", QJsonArray{"at://ann.test"}},
                 {"service",
                  QJsonArray{QJsonObject{{"id", "#atproto_pds"}, {"serviceEndpoint", "http://pds.fake.test"}}}}})),
         Failure::server("plain http refused")},
        {"session without token", at("createSession", jsonReply(200, {{"did", "did:plc:ann"}})),
         Failure::badCredentials()},
        {"session reply not json", at("createSession", rawReply(200, "ok")), Failure::badCredentials()},
        {"offline", at("resolveHandle", transportFailure()), Failure::offline()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeychain keychain;
        auto [server, transport] = FakeServer::make();
        server->fault = c.fault;
        SocialTestScope scope(transport, &keychain);
        // Stores the pair without signing in, so that session() has to run the whole exchange and
        // meet the fault.
        QXSocial::storeCredentials("ann.test", server->password);
        EXPECT_EQ(failureOf([] { QXSocial::session(); }), c.expected);
        // Signing in meets the same failure, and stores nothing.
        keychain.items.clear();
        // The keychain was emptied just above, so finding it still empty afterwards shows that
        // signIn stores the password only once a session has been created.
        EXPECT_EQ(failureOf([&] { QXSocial::signIn("ann.test", server->password); }), c.expected);
        EXPECT_TRUE(keychain.items.empty());
        EXPECT_FALSE(QXSocial::cachedSession());
    }
}

// Separates the two reasons for having no session: notSignedIn when there is no usable handle and
// password pair, badCredentials when the server turns the pair down.
TEST(QXSocialSession, WrongPasswordIsRejectedAndNotSignedInWithoutCredentials)
{
    MemoryKeychain keychain;
    auto [server, transport] = FakeServer::make();
    SocialTestScope scope(transport, &keychain);
    EXPECT_EQ(failureOf([] { QXSocial::session(); }), Failure::notSignedIn());

    // Signing in with a password the server refuses says so, and stores nothing.
    EXPECT_EQ(failureOf([] { QXSocial::signIn("ann.test", "wrong"); }), Failure::badCredentials());
    EXPECT_FALSE(QXSocial::isSignedIn());
    EXPECT_TRUE(keychain.items.empty());
    EXPECT_FALSE(QXSocial::cachedSession());

    // A stored password the server no longer takes (changed since) is refused at the session.
    QXSocial::storeCredentials("ann.test", "wrong");
    EXPECT_EQ(failureOf([] { QXSocial::session(); }), Failure::badCredentials());

    // A stored handle whose password went missing still reads as signed in, and asks to sign in.
    keychain.items.clear();
    EXPECT_TRUE(QXSocial::isSignedIn());
    EXPECT_EQ(failureOf([] { QXSocial::session(); }), Failure::notSignedIn());
}

// An account given as a DID needs no lookup, so the exchange has two requests and createSession
// sits at index 1. The DID itself is then sent as the identifier.
TEST(QXSocialSession, DidHandleSkipsResolution)
{
    MemoryKeychain keychain;
    auto [server, transport] = FakeServer::make();
    SocialTestScope scope(transport, &keychain);
    QXSocial::signIn("did:plc:ann", server->password);
    QXSocial::session();
    EXPECT_EQ(transport->calls(), (QStringList{"/did:plc:ann", "com.atproto.server.createSession"}));
    EXPECT_EQ(bodyOf(transport->requests().at(1)).value("identifier"), "did:plc:ann");
}

// Covers where the DID document is fetched from for each kind of DID, and which of its services is
// taken as the endpoint.
TEST(QXSocialSession, PdsEndpointShapes)
{
    MemoryKeychain keychain;
    // The transport's lambda writes documentUrl and reads endpoint by reference, so setting
    // endpoint before a call changes the document that call receives.
    QString documentUrl;
    QString endpoint;
    auto transport = std::make_shared<FakeTransport>([&](const HttpRequest& r) {
        documentUrl = r.url.toString(QUrl::FullyEncoded);
        // The wanted service comes last, after an entry whose id is a number and one with a usable
        // address but another id. Picking by position, or stopping at the malformed entry, would
        // give the wrong result.
        return jsonReply(
            200,
            {{"service",
              QJsonArray{QJsonObject{{"id", 3}}, QJsonObject{{"id", "#other"}, {"serviceEndpoint", "https://no"}},
                         QJsonObject{{"id", "#atproto_pds"}, {"serviceEndpoint", endpoint}}}}});
    });
    SocialTestScope scope(transport, &keychain);

    // All three trailing slashes must go, so that paths can be appended to the endpoint without
    // doubling them.
    endpoint = "https://pds.example.test///";
    EXPECT_EQ(QXSocial::pdsEndpoint("did:plc:abc"), "https://pds.example.test");
    EXPECT_EQ(documentUrl, "https://plc.fake.test/did:plc:abc");

    // For a did:web the host is part of the DID, so the document comes from that host's well-known
    // path instead of the configured directory.
    endpoint = "https://pds.example.test";
    EXPECT_EQ(QXSocial::pdsEndpoint("did:web:host.test"), "https://pds.example.test");
    EXPECT_EQ(documentUrl, "https://host.test/.well-known/did.json");
    // The rest of a did:web is used verbatim, escapes and all; here that is no URL at all.
    documentUrl.clear();
    // documentUrl was cleared first, so finding it empty afterwards proves that the bad URL was
    // refused before any request.
    EXPECT_EQ(failureOf([] { QXSocial::pdsEndpoint("did:web:host.test%3A8443"); }), Failure::server("bad url"));
    EXPECT_TRUE(documentUrl.isEmpty());
}

// Counts the sessions the server has created, to tell a cached session from a newly made one.
TEST(QXSocialSession, SignInCachesItsSessionAndSignOutDropsIt)
{
    MemoryKeychain keychain;
    auto [server, transport] = FakeServer::make();
    SocialTestScope scope(transport, &keychain);
    // The session of a sign-in is the cached one; a new sign-in replaces it, and signing out
    // drops it.
    QXSocial::signIn("ann.test", server->password);
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(QXSocial::cachedSession());
    EXPECT_EQ(QXSocial::session(), *QXSocial::cachedSession());
    EXPECT_EQ(server->sessions, 1);
    // Keeps a copy of the first session, as the sign-in that follows replaces the cached one.
    const QXSocial::Session first = QXSocial::session();
    QXSocial::signIn("ann.test", server->password);
    EXPECT_EQ(server->sessions, 2);
    ASSERT_TRUE(QXSocial::cachedSession());
    EXPECT_NE(QXSocial::cachedSession()->jwt, first.jwt);
    QXSocial::signOut();
    EXPECT_FALSE(QXSocial::cachedSession());
    // Stored without a sign-in, the pair has no session until one is asked for.
    QXSocial::storeCredentials("ann.test", server->password);
    EXPECT_FALSE(QXSocial::cachedSession());
}

// Gives uploadBlob and createRecord the same reply, to show where their wording of a failure
// differs.
TEST(QXSocialRepo, UploadAndCreateRecordReplies)
{
    struct Case {
        const char* name;
        HttpReply reply;
        Failure upload;
        Failure create;
    };
    // For an upload, a 413 is always worded with the file's size, even when the server sends a
    // message. createRecord passes that message on, or falls back to "http 413". A 200 without the
    // expected field is a failure for both.
    const std::vector<Case> cases = {
        {"empty object", jsonReply(200, {}), Failure::server("uploadBlob returned no blob"),
         Failure::server("createRecord returned no uri")},
        {"not JSON", rawReply(200, "x"), Failure::server("uploadBlob returned no blob"),
         Failure::server("createRecord returned no uri")},
        {"413 without words", rawReply(413, "<html>too large</html>"),
         Failure::server("file is 2.5 MB — too big for the server"), Failure::server("http 413")},
        {"payload too large", jsonReply(413, {{"error", "PayloadTooLarge"}, {"message", "request entity too large"}}),
         Failure::server("file is 2.5 MB — too big for the server"), Failure::server("request entity too large")},
    };
    // The session is built by hand, so no sign-in runs and the canned reply answers only the call
    // under test.
    const QXSocial::Session s{"did:plc:ann", "ann.test", "https://pds.fake.test", "jwt"};
    // Sizes are shown in decimal units: 2,500,000 / 1,000,000 gives the "2.5 MB" in the expected
    // text.
    const QByteArray data(2'500'000, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeychain keychain;
        auto transport = std::make_shared<FakeTransport>([&](const HttpRequest&) { return c.reply; });
        SocialTestScope scope(transport, &keychain);
        EXPECT_EQ(failureOf([&] { QXSocial::uploadBlob(data, "audio/mp4", s); }), c.upload);
        EXPECT_EQ(failureOf([&] { QXSocial::createRecord("a.b.c", {}, s); }), c.create);
    }
}

// The calls take the session as an argument, yet a 401 on one of them also clears the shared
// cache.
TEST(QXSocialRepo, AuthenticatedCallsCarryTheTokenAndA401ClearsTheCache)
{
    MemoryKeychain keychain;
    auto [server, transport] = FakeServer::make();
    SocialTestScope scope(transport, &keychain);
    QXSocial::signIn("ann.test", server->password);
    const QXSocial::Session s = QXSocial::session();

    const QJsonObject blob = QXSocial::uploadBlob("abc", "image/png", s);
    EXPECT_EQ(blob.value("mimeType"), "image/png");
    const HttpRequest upload = transport->requests().last();
    EXPECT_EQ(upload.body, QByteArray("abc"));
    // The content type comes from the mime type argument, the token from the session, and Accept
    // is again added last.
    const QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "image/png"}, {"Authorization", "Bearer jwt-1"}, {"Accept", "application/json"}};
    EXPECT_EQ(upload.headers, headers);

    const QXSocial::RecordRef ref = QXSocial::createRecord("a.b.c", {{"k", 1}}, s);
    EXPECT_EQ(ref.uri, "at://did:plc:ann/a.b.c/key1");
    EXPECT_EQ(ref.cid, "cid1");
    EXPECT_EQ(server->created.last(),
              (QJsonObject{{"repo", "did:plc:ann"}, {"collection", "a.b.c"}, {"record", QJsonObject{{"k", 1}}}}));

    // Set only now, because the sign-in and both successful calls above need the server's normal
    // answers.
    server->fault = [](const HttpRequest&) -> std::optional<HttpReply> { return jsonReply(401, {}); };
    // The caller's copy s still holds the refused token. Only the cache is dropped, so the next
    // session() must sign in afresh.
    EXPECT_EQ(failureOf([&] { QXSocial::createRecord("a.b.c", {}, s); }), Failure::badCredentials());
    EXPECT_FALSE(QXSocial::cachedSession());
}
