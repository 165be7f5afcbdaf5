#pragma once

namespace sorv {

class HelpServices;

// Registers the help and onboarding screens' types under "Sorv.Help" 1.0: the app's services as
// the singleton "HelpServices" and the controllers HelpController, TrainingReveal and
// WhatsNewSheet. Called once per process before any engine loads a help file; the services must
// outlive every QML engine.
void registerHelpQmlTypes(HelpServices& services);

} // namespace sorv
