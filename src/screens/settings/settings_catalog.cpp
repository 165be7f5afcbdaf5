/*
 * Holds the fixed texts and choices of the settings screens and turns values into the words they
 * show. The cards and vibe tiles are tables built once and handed out by reference, and
 * settingsHelp searches the same card table that settingsCards returns, so a help text is written
 * in one place. The other functions work from their arguments alone, so nothing here needs a call
 * order.
 */
#include "screens/settings/settings_catalog.h"

#include <algorithm>

namespace sorv {

const std::array<SettingsCard, 8>& settingsCards()
{
    // Built on the first call and kept until the program ends, so the reference and the text
    // pointers in it stay valid. The literals are UTF-8 and need QString::fromUtf8, as in
    // settingsHelp.
    static const std::array<SettingsCard, 8> cards{{
        {"VIEW", "Zen keeps the canvas as the show — play, spatial mixer, record. Everything else lives here."},
        {"VIBE",
         "A vibe re-skins the whole app — palette, chrome, and how the waveform itself draws. Some are full "
         "scenes with their own worlds. Every view rests in the centre third; Ctrl+wheel (or pinch the "
         "trackpad) to zoom, scroll to pan."},
        {"SOUND",
         "FX print into the take destructively, before the spatial mixer — what you hear is what lands on "
         "tape. Monitor is for headphones; it feeds back on the speaker. NORM plays takes peak-normalised so "
         "a quiet one is audible; RAW plays them exactly as captured."},
        {"PAINT",
         "Paint mode pins each take at the height you click and paints it in the picked colour, instead of "
         "letting it stack automatically."},
        {"MIDI",
         "Any controller drives the tape — USB, Bluetooth, or another app on this computer. The C1 pad row is the "
         "transport (REC · PLAY · |< · LOOP · IN · OUT), CC 10 and CC 74 move the XY mixer, program change "
         "picks the vibe. LEARN: click a slot, then hit the pad or turn the knob you want there."},
        {"MORE", nullptr},
        {"SESSION",
         "CLEAR wipes this sketch's audio AND every take's artwork — the two are separate models, so "
         "clearing one alone would leave ghost paint over silence. There's no undo."},
        {"DESIGN SYSTEM", nullptr},
    }};
    return cards;
}

std::optional<QString> settingsHelp(const QString& title)
{
    // An exact, case-sensitive match: "SOUND" finds its text, "Sound" finds nothing. Cards with a
    // null help are skipped before any conversion.
    for (const SettingsCard& card : settingsCards())
        if (card.help && title == QString::fromUtf8(card.title))
            return QString::fromUtf8(card.help);
    return std::nullopt;
}

const VibeTile& vibeTile(SorvVibe vibe)
{
    // Looked up by position: vibeIndexOf gives the row, and the vibe field is not compared. The
    // rows must keep that function's order, and a new vibe needs its row here, since the index is
    // not checked.
    static const std::array<VibeTile, 7> tiles{{
        {SorvVibe::calm, "静", "CALM"},
        {SorvVibe::waterfall, "跡", "HOBB"},
        {SorvVibe::sorv, "環", "PELLIMAR"},
        {SorvVibe::meadow, "草", "MEADOW"},
        {SorvVibe::drive, "車", "DRIVE"},
        {SorvVibe::strata, "層", "STRATA"},
        {SorvVibe::wall, "壁", "WALL"},
    }};
    return tiles[std::size_t(vibeIndexOf(vibe))];
}

QString routingTileTitle(InputRouting routing)
{
    // There is no default label, so a compiler that checks enum switches can point out a routing
    // without a title.
    switch (routing) {
    case InputRouting::stereo12:
        return QStringLiteral("1/2 STEREO");
    case InputRouting::summed:
        return QStringLiteral("1+2 SUMMED");
    case InputRouting::left:
        return QStringLiteral("INPUT 1");
    case InputRouting::right:
        return QStringLiteral("INPUT 2");
    }
    return {};
}

QString midiHint()
{
    return QString::fromUtf8("bluetooth: pair in the desktop's Bluetooth settings → it joins the sources above. "
                             "network MIDI is not offered — no host on the network can reach this app.");
}

QString learnSlotText(const std::optional<SorvMIDIBinding>& binding, bool learning)
{
    // Learning comes first, so a slot that already has a binding still shows that it is waiting.
    if (learning)
        return QString::fromUtf8("LEARN\u2026");
    if (!binding)
        return QString::fromUtf8("\u2014");
    if (binding->kind == SorvMIDIBinding::Kind::cc)
        return QStringLiteral("CC %1").arg(int(binding->number));
    // Every kind other than cc ends here and is shown as a note.
    return midiNoteName(binding->number);
}

QSizeF settingsPanelSize(QSizeF host)
{
    // A 400 × 600 host gives 360 × 520, and a 1920 × 1080 host gives the full 440 × 780. A host 30
    // wide would give −10, which the outer max turns into 0.
    return {std::max(0.0, std::min(host.width() - 40, 440.0)), std::max(0.0, std::min(host.height() - 80, 780.0))};
}

} // namespace sorv
