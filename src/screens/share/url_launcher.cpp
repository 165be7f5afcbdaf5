/*
 * Asks the desktop's XDG tools whether a URL scheme has a handler, opens URLs through them, and
 * builds the sibling app's URLs. The hand-off URL is the probe URL plus a query, so both share one
 * scheme.
 */
#include "screens/share/url_launcher.h"

#include "platform/base/child_process.h"
#include "platform/base/desktop_open.h"

#include <QProcess>
#include <QStandardPaths>

namespace sorv {

bool XdgUrlLauncher::canOpen(const QUrl& url)
{
    if (url.scheme().isEmpty())
        return false;
    QProcess query;
    startWithStandardStreamsOnly(query, ChildLifetime::endsWithTheApp);
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), "x-scheme-handler/" + url.scheme()});
    // The caller is blocked for up to five seconds. After the kill, the second wait reaps the
    // process before `query` is destroyed.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A clean exit with no output means no handler is registered.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
        !query.readAllStandardOutput().trimmed().isEmpty();
}

bool XdgUrlLauncher::open(const QUrl& url)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // An argument, never a shell line: the URL carries a sketch's title.
    openOnDesktop(url.toString(QUrl::FullyEncoded));
    return true;
}

QUrl vindleHandOffUrl(const QString& fileName)
{
    QUrl url = vindleProbeUrl();
    // Encoding the name first keeps a "&" or "#" in a title inside the value: "a&b.wav" becomes
    // "file=a%26b.wav".
    url.setQuery("file=" + QString::fromLatin1(QUrl::toPercentEncoding(fileName)), QUrl::StrictMode);
    return url;
}

QUrl vindleProbeUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("vindle"));
    url.setHost(QStringLiteral(""));
    return url;
}

} // namespace sorv
