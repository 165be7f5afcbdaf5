#pragma once

// How the library takes up a start-recording request: it clears `pending`, creates a new
// sketch armed for recording, holds the request for it and opens it. Until the library screen
// exists the composition root owns this and its `open` step stands in for the recording screen.
// Main thread only.

#include "store/sorv_recording.h"

#include <QObject>

#include <functional>

namespace sorv {

class SorvRecordRequest;
class SorvStore;

class RecordIntake : public QObject {
    Q_OBJECT

public:
    using Open = std::function<void(const SorvRecording&)>;

    // Takes up a request already pending and every later one.
    RecordIntake(SorvStore& store, SorvRecordRequest& request, Open open, QObject* parent = nullptr);

    // A new empty sketch, saved and opened; `arm` marks it for recording and holds the request.
    SorvRecording createRecording(bool arm);
    // Nothing unless a request is pending.
    void consumeRecordIntent();

private:
    SorvStore& store_;
    SorvRecordRequest& request_;
    Open open_;
};

} // namespace sorv
