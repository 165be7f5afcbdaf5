/*
 * Combines two desktop settings into one answer: motion is reduced when either KDE's factor is 0
 * or GNOME's switch is off. The watch keeps the last GNOME value in memory and updates it from the
 * monitor's output, while the KDE file is read again on each check. File events and monitor lines
 * both end in reread(), which compares the new answer with the stored one before it signals.
 */
#include "kit/desktop_motion_watch.h"

#include "platform/files/atomic_file.h"
#include "platform/base/child_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace sorv {

namespace {

// KDE's animation speed, "[KDE] AnimationDurationFactor" in kdeglobals, read afresh each time (a
// QSettings would answer from its cache for a file written anew within the file system's clock
// tick, at the same size); only a regular file is read, so a FIFO there never blocks.
std::optional<double> kdeAnimationFactor(const QString& path)
{
    const auto text = readWholeFile(path, 4 * 1024 * 1024);
    if (!text)
        return std::nullopt;
    bool inKde = false;
    for (const QByteArray& raw : text->split('\n')) {
        const QByteArray line = raw.trimmed();
        // A header opens or closes the KDE group, so a key of the same name under another group is
        // passed over.
        if (line.startsWith('[')) {
            inKde = line == "[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inKde || equals < 0 || line.left(equals).trimmed() != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        // The first matching key decides. A value that isn't a number counts as no setting, and
        // later entries are not looked at.
        return ok ? std::optional(factor) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool desktopReducesMotion(const DesktopMotionSources& sources)
{
    const QString kde = sources.kdeGlobalsPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals"
        : sources.kdeGlobalsPath;
    // A missing factor is not a factor of 0: without the key, KDE has no say and GNOME is asked.
    if (const auto factor = kdeAnimationFactor(kde); factor && *factor == 0)
        return true;
    if (sources.gnomeAnimations) {
        // An unknown GNOME value leaves motion on; only an explicit false reduces it.
        if (const auto on = sources.gnomeAnimations(); on && !*on)
            return true;
    }
    return false;
}

namespace {

const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");

// Takes the exact words gsettings prints, so callers trim the line end first. Other text means
// unknown rather than false.
std::optional<bool> gnomeValue(const QByteArray& text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

QString kdeGlobalsIn(const QString& path)
{
    return path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals"
                          : path;
}

} // namespace

DesktopMotionSources systemMotionSources()
{
    return {{}, []() -> std::optional<bool> {
                if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
                    return std::nullopt;
                QProcess p;
                startWithStandardStreamsOnly(p, ChildLifetime::endsWithTheApp);
                p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), kGnomeSchema, kGnomeKey});
                // Blocks the caller for up to a second. A failed start, a timeout or a non-zero
                // exit all give no value.
                if (!p.waitForFinished(1000) || p.exitCode() != 0)
                    return std::nullopt;
                return gnomeValue(p.readAllStandardOutput().trimmed());
            }};
}

DesktopMotionWatch::DesktopMotionWatch(QString kdeGlobalsPath, QObject* parent)
    : QObject(parent), kdeGlobals_(kdeGlobalsIn(kdeGlobalsPath))
{
    // gsettings is asked once here. Later checks use the stored value through the lambda, so a
    // change to the KDE file doesn't start another process.
    gnomeAnimations_ = systemMotionSources().gnomeAnimations();
    reduces_ = desktopReducesMotion({kdeGlobals_, [this] { return gnomeAnimations_; }});
    watchFiles();
    connect(&files_, &QFileSystemWatcher::fileChanged, this, [this] {
        // The watch is renewed before the file is read, so a write that comes after the read still
        // raises an event.
        watchFiles();
        reread();
    });
    connect(&files_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFiles();
        reread();
    });
    // Without gsettings there is nothing to monitor, but the file watch set up above stays in
    // force.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return;
    // Each change comes as a line "enable-animations: false".
    gnomeMonitor_.setStandardInputFile(QProcess::nullDevice());
    gnomeMonitor_.setStandardErrorFile(QProcess::nullDevice());
    startWithStandardStreamsOnly(gnomeMonitor_, ChildLifetime::endsWithTheApp);
    connect(&gnomeMonitor_, &QProcess::readyReadStandardOutput, this, &DesktopMotionWatch::readMonitor);
    gnomeMonitor_.start(QStringLiteral("gsettings"), {QStringLiteral("monitor"), kGnomeSchema, kGnomeKey});
}

DesktopMotionWatch::~DesktopMotionWatch()
{
    // Disconnected before the kill, so output that arrives during the wait can't call
    // readMonitor() on an object being destroyed.
    gnomeMonitor_.disconnect(this);
    gnomeMonitor_.kill();
    gnomeMonitor_.waitForFinished(1000);
}

void DesktopMotionWatch::watchFiles()
{
    // A file written anew is a new file: watch it again, and its folder for when it comes back.
    const QString folder = QFileInfo(kdeGlobals_).absolutePath();
    // The watcher can only take paths that exist, and this runs after each file event, so paths
    // already in its lists are skipped.
    if (QFileInfo(folder).isDir() && !files_.directories().contains(folder))
        files_.addPath(folder);
    if (QFileInfo::exists(kdeGlobals_) && !files_.files().contains(kdeGlobals_))
        files_.addPath(kdeGlobals_);
}

void DesktopMotionWatch::readMonitor()
{
    // Output can arrive in pieces; an unfinished line stays in the process's buffer until the rest
    // comes.
    while (gnomeMonitor_.canReadLine()) {
        const QByteArray line = gnomeMonitor_.readLine().trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != kGnomeKey.toLatin1())
            continue;
        gnomeAnimations_ = gnomeValue(line.mid(colon + 1).trimmed());
        reread();
    }
}

void DesktopMotionWatch::reread()
{
    const bool reduces = desktopReducesMotion({kdeGlobals_, [this] { return gnomeAnimations_; }});
    // A source can change without changing the answer: with KDE's factor at 0, switching GNOME's
    // animations off sends no signal.
    if (reduces == reduces_)
        return;
    reduces_ = reduces;
    emit reducesMotionChanged(reduces_);
}

} // namespace sorv
