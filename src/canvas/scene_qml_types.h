#pragma once

namespace sorv {

// Registers the scene and kit types that the QML pieces use (module "Sorv.Scenes" 1.0):
// WaterfallTimelineItem, QXWorkBarModel, QXToolButtonColors, SorvLookColors.
void registerSceneQmlTypes();

} // namespace sorv
