#pragma once

// Whether the desktop has turned animations off: KDE's animation speed at 0 in kdeglobals, or
// GNOME's "enable-animations" set to false. Read once at start; a setting may override it.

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

} // namespace sorv
