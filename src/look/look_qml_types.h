#pragma once

namespace sorv {

class SorvTheme;
class SorvTweaks;

// Registers the look's types under "Sorv.Look" 1.0: the app's one theme and tweaks as the
// singletons "SorvTheme" and "SorvTweaks", and the kit pieces' models QXWorkBarModel and
// QXToolButtonColors. Called once per process, before any engine loads a file that imports the
// module; the theme and the tweaks must outlive every QML engine.
void registerLookQmlTypes(SorvTheme& theme, SorvTweaks& tweaks);

} // namespace sorv
