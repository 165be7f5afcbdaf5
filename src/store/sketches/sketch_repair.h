#pragma once

// The repairs every sketch passes through when the store loads it, in this order: legacy layer
// files become one stereo tape, pending takes are confirmed or recorded as lost, the length and
// the WAV render follow the tape a crash left newer than them, a sketch with take layers gets
// its overview waveform flattened from them, and faint layer envelopes without a stored peak are
// scaled to full scale. A sketch whose overview can only come from its WAV render is named in
// what the repairs return: the store reads those peaks off the main thread after the load. The
// repairs change the sketch and its own folder; what reaches beyond them (a lost take for the
// take saver, a description to store and publish) they return, and the store applies it once
// its list is built. Every path is taken from the folder the sketch was read from.
//
// Threads: any thread, one sketch at a time per folder (the store's load repairs several sketches
// side by side on its workers).

#include "store/model/sorv_recording.h"
#include "store/sketches/take_saver.h"

#include <QString>

#include <optional>

namespace sorv {

class SketchRepair {
public:
    // What the repairs of one sketch leave for the store.
    struct Found {
        std::optional<TakeSaver::Lost> lost; // a lost take to hand to the take saver
        bool lostIsNew = false; // … and to write as the folder's "lost-take.json"
        bool resave = false; // the repaired sketch is to be stored (written and published)
        QString peaksFrom; // the WAV render whose peaks become the missing overview
    };

    // Every repair in order, on a sketch read from `folder`.
    static Found repair(SorvRecording& recording, const QString& folder);

    static void migrateLegacyLayers(SorvRecording& recording, const QString& folder);
    static void recoverLostTake(SorvRecording& recording, const QString& folder, Found& found);
    static void followTape(SorvRecording& recording, const QString& folder, Found& found);
    static void backfillWaveform(SorvRecording& recording, const QString& folder, Found& found);
    static void normalizeLayerPeaks(SorvRecording& recording, Found& found);
};

} // namespace sorv
