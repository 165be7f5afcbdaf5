#include "screens/recording/shell/recording_screens.h"

#include "screens/recording/shell/recording_screen_controller.h"
#include "store/sketches/sorv_store.h"

#include <QUuid>

namespace sorv {

RecordingScreens::RecordingScreens(SorvStore& store, Make make, std::function<void()> createSketch, QObject* parent)
    : QObject(parent), store_(store), make_(std::move(make)), createSketch_(std::move(createSketch))
{}

RecordingScreens::~RecordingScreens()
{
    if (current_)
        current_->exitCommit();
}

void RecordingScreens::show(SorvRecording sketch)
{
    leave();
    auto screen = make_(sketch);
    if (!screen)
        return;
    connect(screen.get(), &RecordingScreenController::leaveRequested, this, &RecordingScreens::leave,
            Qt::QueuedConnection);
    current_ = std::move(screen);
    // The screen starts before its view is built, so a sketch opened to record (a hand-off from
    // `sorv --start-recording`) records while the view is still being made; the view shows what
    // the screen holds by then.
    current_->appear();
    current_->startup();
    emit currentChanged();
}

bool RecordingScreens::open(const QString& id)
{
    const QUuid uuid = QUuid::fromString(id);
    const SorvRecording* sketch = uuid.isNull() ? nullptr : store_.find(uuid);
    if (!sketch)
        return false;
    show(*sketch); // a copy: leaving the open screen may change the store's list
    return true;
}

void RecordingScreens::newSketch()
{
    if (createSketch_)
        createSketch_();
}

void RecordingScreens::leave()
{
    if (!current_)
        return;
    auto leaving = std::move(current_);
    leaving->exitCommit();
    emit currentChanged();
    retire(std::move(leaving));
}

void RecordingScreens::retire(std::unique_ptr<RecordingScreenController> screen)
{
    // The views that bound to it go with the event that popped them; it outlives them.
    screen.release()->deleteLater();
}

} // namespace sorv
