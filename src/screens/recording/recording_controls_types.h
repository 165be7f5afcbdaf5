#pragma once

namespace sorv {

// Registers the controls' controllers under `uri` (the recording screen's module): MoonMenuState,
// MoonPickerModel, MoonMenus, TransportControls, SpatialOverlayModel and TopBarModel. The session
// and engine types they take are registered by the screen. Called by the screen's registration.
void registerRecordingControlTypes(const char* uri);

} // namespace sorv
