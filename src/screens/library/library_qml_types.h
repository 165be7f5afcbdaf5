#pragma once

#include <functional>

namespace sorv {

class LibraryController;

// Registers the library's types under "Sorv.Library" 1.0: the controller `controller` gives
// when an engine first reads it as the singleton "Library" (the app's one instance; tests and
// benchmarks bring one per run), the objects it hands out (PreviewPlayer, LibraryNotices,
// QXFolderBookmarks, TakeSavePulloutModel) and the drawn QXWaveThumb. The controller must
// outlive the engines that read it.
void registerLibraryQmlTypes(std::function<LibraryController*()> controller);

} // namespace sorv
