#pragma once

namespace sorv {

class KitServices;

// Registers the kit's types under "Sorv.Kit" 1.0: the app's services as the singleton
// "KitServices", the controllers (JoystickModel, SwipeToDeleteModel, SegmentedModel,
// WordmarkModel, DiscoveryTabModel, QXShareSheetModel, QXAudioImporter), the drawn items
// (QXIcon, QXDiamondItem, QXNotchedTab, SketchPreview) and the keyboard focus watch
// (KeyboardFocus). Called once per process before any engine loads a kit file; the services
// must outlive every QML engine.
void registerKitQmlTypes(KitServices& services);

} // namespace sorv
