/*
 * Turns MIDI actions into raw names and screen labels, bindings into JSON and back, and note
 * numbers into note names. One table serves the text both ways: rawValue() and label() find an
 * action's row through textOf(), while midiActionFromRaw() searches the same rows by name. The
 * functions share no changing state and can be called in any order.
 */
#include "audio/midi/sorv_midi_action.h"

namespace sorv {

namespace {

struct ActionText {
    SorvMIDIAction action;
    const char* raw;
    const char* label;
};

constexpr ActionText kActionTexts[] = {
    {SorvMIDIAction::record, "record", "REC"},        {SorvMIDIAction::play, "play", "PLAY"},
    {SorvMIDIAction::rewind, "rewind", "|<"},         {SorvMIDIAction::loop, "loop", "LOOP"},
    {SorvMIDIAction::loopIn, "loopIn", "IN"},         {SorvMIDIAction::loopOut, "loopOut", "OUT"},
    {SorvMIDIAction::vibeNext, "vibeNext", "VIBE +"}, {SorvMIDIAction::vibePrev, "vibePrev", "VIBE \u2212"},
    {SorvMIDIAction::monitor, "monitor", "\u805e"},   {SorvMIDIAction::xyX, "xyX", "XY \u2190\u2192"},
    {SorvMIDIAction::xyY, "xyY", "XY \u2191\u2193"},
};

const ActionText& textOf(SorvMIDIAction action)
{
    for (const ActionText& t : kActionTexts)
        if (t.action == action)
            return t;
    // Reached only by an action without a row, which then reads as record; a new enum value needs
    // its row in the table.
    return kActionTexts[0];
}

} // namespace

QString rawValue(SorvMIDIAction action)
{
    return QString::fromLatin1(textOf(action).raw);
}

QString label(SorvMIDIAction action)
{
    // Unlike the ASCII raw names, some labels hold characters outside Latin-1, such as U+2212.
    return QString::fromUtf8(textOf(action).label);
}

std::optional<SorvMIDIAction> midiActionFromRaw(const QString& raw)
{
    for (const ActionText& t : kActionTexts)
        if (raw == QLatin1String(t.raw))
            return t.action;
    return std::nullopt;
}

Json toJson(const SorvMIDIBinding& b)
{
    Json number = Json::object();
    number["_0"] = int(b.number);
    Json kind = Json::object();
    kind[b.kind == SorvMIDIBinding::Kind::note ? "note" : "cc"] = std::move(number);
    Json j = Json::object();
    j["kind"] = std::move(kind);
    // Tests whether a channel is set, not its value, so channel 0 is still written.
    if (b.channel)
        j["channel"] = int(*b.channel);
    return j;
}

SorvMIDIBinding midiBindingFromJson(const Json& json)
{
    const Json& o = expectObject(json, "binding");
    const Json& kind = expectObject(requiredField(o, "kind"), "kind");
    const Json* note = optionalField(kind, "note");
    const Json* cc = optionalField(kind, "cc");
    // Equal results mean both keys are there or neither is; either way the kind is ambiguous.
    if ((note != nullptr) == (cc != nullptr))
        throw JsonDecodeError("binding kind must be exactly one of note and cc");
    SorvMIDIBinding b;
    b.kind = note ? SorvMIDIBinding::Kind::note : SorvMIDIBinding::Kind::cc;
    b.number =
        decodeInteger<std::uint8_t>(requiredField(expectObject(note ? *note : *cc, "kind payload"), "_0"), "number");
    decodeIfPresent(o, "channel", b.channel, decodeInteger<std::uint8_t>);
    return b;
}

QString midiNoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The remainder of a negative number is negative in C++; adding 12 and reducing again keeps
    // the index in 0 to 11, so -1 gives 11.
    const int index = ((note % 12) + 12) % 12;
    return QString::fromLatin1(names[index]) + QString::number(note / 12 - 2);
}

} // namespace sorv
