#pragma once

namespace sorv {

// Registers the recording screen's share types under "Sorv.Share" 1.0: ShareController (made by
// the screen, not in QML) and SignInForm (one per sign-in sheet).
void registerShareQmlTypes();

} // namespace sorv
