#pragma once

// A hosted effect's own editor, shown in a top-level window of its own beside the app. The LV2
// implementation (lv2_window_host.cpp) runs the plug-in's X11 UI through suil; an effect without
// an editor that can be shown here has none, and the app offers its parameter sliders alone.
// Main thread only.

#include "platform/lv2/lv2_unit.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace sorv {

class EffectWindow {
public:
    // Closes the window and frees the editor. The editor may hold a pointer into its unit: destroy
    // the window before the unit.
    virtual ~EffectWindow() = default;
    // Lets the editor draw and handles the window's events. False once the user closed the window
    // (or the editor asked to be closed).
    virtual bool idle() = 0;
    // A parameter changed elsewhere (the sliders): the editor follows.
    virtual void parameterChanged(std::uint32_t id, float value) = 0;
};

class EffectWindowHost {
public:
    // A parameter the editor set on its unit.
    using Edited = std::function<void(std::uint32_t id, float value)>;

    virtual ~EffectWindowHost() = default;
    // Whether the unit brings an editor this host can show.
    virtual bool hasWindow(const EffectUnit& unit) = 0;
    // What the unit's own editor is made with ("GTK 2", "Qt 5") when it brings one this host
    // can't show; empty when it brings none, or one that can be shown.
    virtual QString editorNotShown(const EffectUnit& unit) = 0;
    // Opens the unit's editor; its edits are set on `unit` and reported to `edited`. None when it
    // cannot be shown (no editor, no display, or the editor failed to start).
    virtual std::unique_ptr<EffectWindow> open(EffectUnit& unit, const QString& title, Edited edited) = 0;
};

// Plug-in UIs of LV2 units on the X display named by $DISPLAY.
EffectWindowHost& lv2WindowHost();

} // namespace sorv
