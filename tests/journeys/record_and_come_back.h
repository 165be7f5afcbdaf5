#pragma once

// Record and come back, at a window size: the journey that the full-size and compact tests walk.

#include <QSize>
#include <QString>

namespace sorv::test {

// First launch → a new sketch → 3 s of the tone recorded → stop → play (the app's outputs carry
// the take) → the library → the sketch opened again → play → quit → launch again (the last sketch
// reopens) → the take is there and plays. Leaves <build>/screenshots/journey-<shot>.png. With
// `looks`, then two more takes shown in the waterfall vibe with the full bottom bar, and the
// library's wordmark while a row previews, each left as a picture of its own.
void recordAndComeBack(QSize size, const QString& shot, bool looks = false);

} // namespace sorv::test
