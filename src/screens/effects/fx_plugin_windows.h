#pragma once

// The plug-in windows open on one engine's effect chain, at most one per slot. A window stays
// open when the plug-in view's sheet closes, until the user closes it, or its slot's unit leaves
// the chain (cleared, replaced, or the chain destroyed with its screen): the chain tells us just
// before, and the window closes while the unit it may reach into still exists.
// Main thread. One registry per engine, owned by the engine (a child object), made on first use.

#include "audio/input_fx_chain.h"
#include "platform/lv2/effect_window.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

namespace sorv {

class SorvAudioEngine;
class EffectUnit;

class FXPluginWindows : public QObject {
    Q_OBJECT
public:
    static FXPluginWindows& of(SorvAudioEngine& engine, EffectWindowHost& host);
    ~FXPluginWindows() override;

    // Whether the slot's unit has an editor that can be shown here.
    bool canOpen(int slot) const;
    // What the slot's unit's own editor is made with, when it has one that can't be shown here.
    QString editorNotShown(int slot) const;
    bool isOpen(int slot) const;
    // Opens the slot's window (or keeps the open one). False when it cannot be shown.
    bool open(int slot, const QString& title);
    void close(int slot);
    // A parameter changed elsewhere: the slot's open window follows.
    void parameterChanged(int slot, std::uint32_t id, float value);
    // Lets the open windows draw and handle their events; a timer calls it while any is open.
    void idle();

signals:
    void openChanged(int slot);
    // A parameter the user changed in the slot's window (already set on its unit).
    void edited(int slot, std::uint32_t id, float value);

private:
    FXPluginWindows(SorvAudioEngine& engine, EffectWindowHost& host);
    EffectUnit* unit(int slot) const;
    void updateTimer();

    QPointer<SorvAudioEngine> engine_;
    EffectWindowHost& host_;
    std::array<std::unique_ptr<EffectWindow>, InputFXChain::kSlotCount> windows_;
    QTimer idleTimer_;
};

} // namespace sorv
