#pragma once

// Opening URLs of other apps' schemes. A scheme counts as openable when the desktop has a
// handler registered for it (an "x-scheme-handler/<scheme>" default in the XDG MIME lists).
// Main thread.

#include <QString>
#include <QUrl>

namespace sorv {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool canOpen(const QUrl& url) = 0;
    // Hands the URL to its handler without waiting for it; false when that could not start.
    virtual bool open(const QUrl& url) = 0;
};

// xdg-mime answers whether a handler is registered; xdg-open starts it.
class XdgUrlLauncher final : public UrlLauncher {
public:
    bool canOpen(const QUrl& url) override;
    bool open(const QUrl& url) override;
};

// "vindle://?file=<name>", the value percent-encoded in full (only unreserved characters stay).
QUrl vindleHandOffUrl(const QString& fileName);
// "vindle://", to ask whether the sibling app is installed.
QUrl vindleProbeUrl();

} // namespace sorv
