#pragma once

// What the share tests script: the sibling app's URL launcher, and the poster's network exchange.

#include "screens/share/url_launcher.h"
#include "social/qx_social_client.h"
#include "social/qx_social_drop.h"
#include "social/qx_social_failure.h"

#include <QList>
#include <QSemaphore>
#include <QUrl>

#include <atomic>
#include <optional>
#include <variant>

namespace sorv::test {

struct FakeLauncher final : UrlLauncher {
    bool installed = false;
    QList<QUrl> opened;
    bool canOpen(const QUrl& url) override { return installed && url.scheme() == "vindle"; }
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// The poster's network exchange: waits at the gate when one is closed, then ends as scripted.
struct ScriptedNetwork {
    std::atomic<bool> gated{false};
    QSemaphore gate;
    std::atomic<int> calls{0};
    std::variant<QXSocial::Posted, QXSocial::Failure> outcome = QXSocial::Posted{
        "at://did:plc:ann/test.sorv.social.drop/d1", "at://did:plc:ann/app.bsky.feed.post/p1", "ann.test"};
    QXSocial::Drop last;
    // Posts for real (to the server the social settings name) instead of the script.
    std::atomic<bool> real{false};
    std::optional<QXSocial::Posted> posted;

    QXSocial::Posted operator()(const QXSocial::Drop& drop)
    {
        ++calls;
        last = drop;
        if (gated)
            gate.acquire();
        if (real) {
            posted = QXSocial::post(drop);
            return *posted;
        }
        if (auto* f = std::get_if<QXSocial::Failure>(&outcome))
            throw *f;
        return std::get<QXSocial::Posted>(outcome);
    }
};

} // namespace sorv::test
