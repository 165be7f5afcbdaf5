#pragma once

// Qt's raster engine splits every fill of more than a few dozen spans across the global
// thread pool and waits for it. For a canvas of thousands of small antialiased shapes the
// hand-offs cost far more than the fills (and on a busy machine they queue behind other
// work), so a whole canvas pass is run as one task on a pool thread, where fills stay serial.

#include <functional>

namespace sorv {

// Runs `paint` on a reserved thread of the global pool and waits for it; runs it in place
// when the caller already is a pool thread.
void runSerialPaint(const std::function<void()>& paint);

} // namespace sorv
