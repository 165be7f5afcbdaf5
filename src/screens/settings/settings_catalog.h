#pragma once

// The fixed texts and choices of the session settings: the cards with their help texts, the vibe
// tiles, the density choices, the routing tiles, the MIDI hint, the binding texts of the learn
// slots and the size of the floating panel. Plain data, shared by the controller and its tests.

#include "audio/input_routing.h"
#include "audio/midi/sorv_midi_action.h"
#include "look/sorv_vibe.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace sorv {

struct SettingsCard {
    const char* title;
    // nullptr for the cards without help (no info button, never a help panel).
    const char* help;
};

// The eight cards, top to bottom. A title is also its help text's key, so titles stay distinct.
const std::array<SettingsCard, 8>& settingsCards();
// The help text of a card; nothing for a card without one or an unknown title.
std::optional<QString> settingsHelp(const QString& title);

struct VibeTile {
    SorvVibe vibe;
    const char* glyph;
    const char* title;
};
const VibeTile& vibeTile(SorvVibe vibe);

struct DensityChoice {
    const char* label;
    int stride;
};
inline constexpr std::array<DensityChoice, 3> kDensityChoices{{{"DENSE", 2}, {"NORMAL", 3}, {"SPARSE", 5}}};

QString routingTileTitle(InputRouting routing);

// The hint under the learn slots. Linux has no network MIDI session, so the hint says so instead
// of pointing at one.
QString midiHint();

// What a learn slot shows: "LEARN…" while learning, else the binding ("C#3", "CC 74"), else "—".
QString learnSlotText(const std::optional<SorvMIDIBinding>& binding, bool learning);

// The floating panel over a host of `host` size: min(w − 40, 440) × min(h − 80, 780), never
// negative.
QSizeF settingsPanelSize(QSizeF host);

} // namespace sorv
