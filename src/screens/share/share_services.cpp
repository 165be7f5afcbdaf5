/*
 * Fills the gaps in a ShareServices copy, so callers can invoke each function without testing it
 * first. Members already set are kept, which lets a caller replace just some.
 */
#include "screens/share/share_services.h"

#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/threads/thread_handoff.h"
#include "screens/share/url_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>

namespace sorv {

ShareServices ShareServices::completed() const
{
    ShareServices s = *this;
    if (!s.after) {
        // The timer belongs to the application, not the caller, so actions must check their own
        // target's lifetime.
        s.after = [](std::chrono::milliseconds delay, std::function<void()> action) {
            QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(action));
        };
    }
    if (!s.offload) {
        s.offload = [](std::function<void()> work, std::function<void()> done) {
            // `done` is queued only after `work` returns, so it can read what `work` wrote.
            QThreadPool::globalInstance()->start(handedOver([work = std::move(work), done = std::move(done)]() mutable {
                work();
                callQueued(QCoreApplication::instance(), std::move(done));
            }));
        };
    }
    if (!s.log)
        s.log = [](std::string_view event, std::string_view detail) { perfLog(event, detail); };
    if (!s.softImpact)
        s.softImpact = [] {};
    if (!s.markTraining)
        s.markTraining = [](const QString&) {};
    if (!s.launcher) {
        // The static is shared by all completed copies and outlives them, keeping the unowned
        // pointer valid.
        static XdgUrlLauncher xdg;
        s.launcher = &xdg;
    }
    // Files handed to other programs (a loop's audio, a post's media) stay private to the user and
    // go with this process.
    if (s.temporaryFolder.isEmpty())
        s.temporaryFolder = Folders::processRuntimeFolder();
    if (!s.vindleContainer)
        s.vindleContainer = [] { return Folders::groupContainer(AppGroup::vindle); };
    return s;
}

} // namespace sorv
