#include "kit/later_call.h"

namespace sorv {

void LaterCall::request()
{
    if (pending_)
        return;
    pending_ = true;
    // Queued on the object itself: dropped if it is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            emit due();
        },
        Qt::QueuedConnection);
}

} // namespace sorv
