#pragma once

namespace sorv {

class SorvTheme;

// Registers the look's types under "Sorv.Look" 1.0: the app's one theme as the singleton
// "SorvTheme", and the kit pieces' models QXWorkBarModel and QXToolButtonColors. Called once
// per process, before any engine loads a file that imports the module; the theme must outlive
// every QML engine.
void registerLookQmlTypes(SorvTheme& theme);

} // namespace sorv
