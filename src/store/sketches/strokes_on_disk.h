#pragma once

// The strokes of a listed sketch's takes left in its "meta.json" until something reads them (the
// sketch opened, its card painted, a save): the store's list of a big library then holds what each
// sketch is, without the takes' strokes, which are most of it. Read back, a take's strokes are the
// ones it was listed with, found by their fingerprint in the description as it is then (a save since
// that kept them, or moved the take, finds them too); a description changed outside the app gives
// the take at the same place, or none.
//
// Threads: any. The strokes are read on the thread that reads them first ("store.strokes.*" lines).

#include "store/model/sorv_recording.h"

#include <QString>

namespace sorv {

// Leaves the strokes of `recording`'s takes in `folder`'s "meta.json", which must hold them as they
// are in `recording` (as read, or as just written).
void leaveStrokesOnDisk(SorvRecording& recording, const QString& folder);

} // namespace sorv
