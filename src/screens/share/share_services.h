#pragma once

// What the recording screen's ways out do beyond the sketch, the store and the poster. Unset
// members fall back to the real thing (Qt timers, the global thread pool, perfLog, xdg-open, the
// system's temporary folder, the sibling's group folder) or to nothing.

#include "screens/share/sketch_audio_files.h"

#include <QString>

#include <chrono>
#include <functional>

namespace sorv {

class UrlLauncher;

struct ShareServices {
    // Runs `action` on the main thread after `delay`.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
    // Runs `work` off the main thread, then `done` on the main thread.
    std::function<void(std::function<void()> work, std::function<void()> done)> offload;
    ShareLog log;
    std::function<void()> softImpact;
    std::function<void(const QString& step)> markTraining;
    UrlLauncher* launcher = nullptr; // not owned
    // Loop files and post folders go here. Default: this process's private runtime folder
    // (Folders::processRuntimeFolder), removed at quit.
    QString temporaryFolder;
    // The sibling app's group container, empty when unavailable (called on a worker).
    std::function<QString()> vindleContainer;

    // The same with every unset member filled in.
    ShareServices completed() const;
};

} // namespace sorv
