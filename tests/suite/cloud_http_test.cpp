// The cloud's HTTP exchange against a small HTTP server in this process: a whole answer is
// delivered with its Retry-After, a redirect is never followed with the credentials, and an
// answer cut short before its announced end is not delivered (a half document or a half asset
// must not pass for the server's word).
#include "suite/cloud_http.h"
#include "support/local_http_server.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

TEST(CloudHttp, DeliversOnlyWholeAnswersAndFollowsNoRedirect)
{
    const QByteArray document = R"({"_id":"take","_rev":"1-a","value":7})";
    LocalHttpServer server([&](QTcpSocket* s, const QByteArray& head) {
        if (head.startsWith("GET /db/whole"))
            reply(s, "429 Too Many Requests", document, "Retry-After: 12\r\n");
        else if (head.startsWith("GET /db/moved"))
            reply(s, "302 Found", "", "Location: /db/whole\r\n");
        else
            replyCutShort(s, "200 OK", document);
    });
    const CloudHttp http(QUrl(server.origin()), {5s});

    const CloudHttpReply whole = http.send({"GET", {"db", "whole"}, {}, std::nullopt}, "Basic c29ydjpwdw==");
    EXPECT_TRUE(whole.delivered);
    EXPECT_EQ(whole.status, 429);
    EXPECT_EQ(whole.body, document);
    EXPECT_EQ(whole.retryAfterSeconds, 12.0);

    const CloudHttpReply moved = http.send({"GET", {"db", "moved"}, {}, std::nullopt}, "Basic c29ydjpwdw==");
    EXPECT_TRUE(moved.delivered);
    EXPECT_EQ(moved.status, 302);

    const CloudHttpReply cut = http.send({"GET", {"db", "take"}, {}, std::nullopt}, "Basic c29ydjpwdw==");
    EXPECT_FALSE(cut.delivered);
    EXPECT_TRUE(cut.body.isEmpty());
    EXPECT_FALSE(cut.failure.isEmpty());
    EXPECT_EQ(server.heads.size(), 3);
}
