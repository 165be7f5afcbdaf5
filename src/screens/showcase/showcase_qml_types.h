#pragma once

namespace sorv {

// Registers the design showcase's controllers under "Sorv.Showcase" 1.0: DemoController and
// DesignCatalogue. QML hands them the app's tweaks and haptics. Called once per process before
// any engine loads a showcase file.
void registerShowcaseQmlTypes();

} // namespace sorv
