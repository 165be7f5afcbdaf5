#pragma once

// What a MIDI note or controller can do in the app, and how MIDI is bound to it.

#include "platform/files/json_coding.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace sorv {

enum class SorvMIDIAction { record, play, rewind, loop, loopIn, loopOut, vibeNext, vibePrev, monitor, xyX, xyY };

inline constexpr std::array<SorvMIDIAction, 11> kAllMIDIActions{
    SorvMIDIAction::record,  SorvMIDIAction::play,    SorvMIDIAction::rewind,   SorvMIDIAction::loop,
    SorvMIDIAction::loopIn,  SorvMIDIAction::loopOut, SorvMIDIAction::vibeNext, SorvMIDIAction::vibePrev,
    SorvMIDIAction::monitor, SorvMIDIAction::xyX,     SorvMIDIAction::xyY,
};

QString rawValue(SorvMIDIAction action);
std::optional<SorvMIDIAction> midiActionFromRaw(const QString& raw);
// The short label of the settings screen ("REC", "VIBE −" …).
QString label(SorvMIDIAction action);
// xyX and xyY take continuous values; the others are triggers.
inline bool isContinuous(SorvMIDIAction a)
{
    return a == SorvMIDIAction::xyX || a == SorvMIDIAction::xyY;
}

struct SorvMIDIBinding {
    enum class Kind { note, cc };
    Kind kind = Kind::note;
    std::uint8_t number = 0;
    std::optional<std::uint8_t> channel; // 0-15; none = any channel

    static SorvMIDIBinding note(std::uint8_t n) { return {Kind::note, n, std::nullopt}; }
    static SorvMIDIBinding cc(std::uint8_t n) { return {Kind::cc, n, std::nullopt}; }

    friend bool operator==(const SorvMIDIBinding&, const SorvMIDIBinding&) = default;
};

// {"kind":{"note":{"_0":36}}} with "channel" only when the binding has one.
Json toJson(const SorvMIDIBinding& binding);
// Throws JsonDecodeError unless the kind holds exactly one of "note" and "cc".
SorvMIDIBinding midiBindingFromJson(const Json& json);

// "C1" for note 36, "C-2" for 0, "C#3" for 61, "G8" for 127.
QString midiNoteName(int note);

} // namespace sorv
