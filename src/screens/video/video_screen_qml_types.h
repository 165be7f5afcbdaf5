#pragma once

namespace sorv {

// Registers the screen video's view types under "Sorv.Video" 1.0: GearShiftModel (one per
// gear-shift panel), VideoScreenController (made by the recording screen) and the pull-out tab
// models (made by the app).
void registerVideoScreenQmlTypes();

} // namespace sorv
