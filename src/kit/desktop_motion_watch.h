#pragma once

// Whether the desktop has turned animations off: KDE's animation speed at 0 in kdeglobals, or
// GNOME's "enable-animations" set to false; and the watch that follows it while the app runs.

#include <QFileSystemWatcher>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <optional>

namespace sorv {

struct DesktopMotionSources {
    // The kdeglobals file to read; empty for $XDG_CONFIG_HOME/kdeglobals.
    QString kdeGlobalsPath;
    // Returns GNOME's "enable-animations", or nothing when GNOME's settings can't be read.
    std::function<std::optional<bool>()> gnomeAnimations;
};

bool desktopReducesMotion(const DesktopMotionSources& sources);
// The sources of this desktop: kdeglobals and `gsettings get org.gnome.desktop.interface
// enable-animations`.
DesktopMotionSources systemMotionSources();

// The desktop's setting, read at once and followed as it changes: kdeglobals is watched as a file
// (and its folder, since it is written anew), GNOME's key through `gsettings monitor`.
// `reducesMotionChanged` tells each turn. Main thread; the monitor ends with the watch.
class DesktopMotionWatch : public QObject {
    Q_OBJECT

public:
    explicit DesktopMotionWatch(QString kdeGlobalsPath = {}, QObject* parent = nullptr);
    ~DesktopMotionWatch() override;

    bool reducesMotion() const { return reduces_; }

signals:
    void reducesMotionChanged(bool reduces);

private:
    void watchFiles();
    void readMonitor();
    void reread();

    QString kdeGlobals_;
    QFileSystemWatcher files_;
    QProcess gnomeMonitor_;
    std::optional<bool> gnomeAnimations_;
    bool reduces_ = false;
};

} // namespace sorv
