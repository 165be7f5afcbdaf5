/*
 * Decides whether to cut motion by reading KDE's settings file first and asking GNOME second. The
 * first source that says animations are off settles it; a source that is missing, unreadable or
 * unclear counts as motion allowed. The sources are passed in as a path and a function, so a
 * caller can replace either without touching the real desktop.
 */
#include "kit/reduce_motion.h"

#include "platform/settings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace sorv {

bool desktopReducesMotion(const DesktopMotionSources& sources)
{
    const QString kde = sources.kdeGlobalsPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals"
        : sources.kdeGlobalsPath;
    if (QFile::exists(kde)) {
        const auto globals = Settings::iniFile(kde); // never waits on a FIFO there
        bool ok = false;
        const double factor = globals->value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        if (ok && factor == 0)
            return true;
    }
    if (sources.gnomeAnimations) {
        if (const auto on = sources.gnomeAnimations(); on && !*on)
            return true;
    }
    return false;
}

DesktopMotionSources systemMotionSources()
{
    return {{}, []() -> std::optional<bool> {
                if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
                    return std::nullopt;
                QProcess p;
                p.start(QStringLiteral("gsettings"),
                        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("enable-animations")});
                // Blocks for at most a second. On a timeout the QProcess destructor kills the
                // child as the lambda returns.
                if (!p.waitForFinished(1000) || p.exitCode() != 0)
                    return std::nullopt;
                const QByteArray out = p.readAllStandardOutput().trimmed();
                if (out == "true")
                    return true;
                if (out == "false")
                    return false;
                return std::nullopt;
            }};
}

} // namespace sorv
