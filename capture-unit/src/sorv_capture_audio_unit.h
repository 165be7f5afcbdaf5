#pragma once

#include "capture_ports.h"
#include "capture_recorder.h"
#include "realtime.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <memory>

namespace sorv::capture {

// The LV2 plug-in instance: stereo pass-through that hands what passes to its recorder. The
// panel (with instance access) reaches the recorder through it.
class SorvCaptureAudioUnit {
public:
    // Null (after logging through the host's log when it has one) when the instance can't be made.
    static SorvCaptureAudioUnit* instantiate(double sampleRate, const LV2_Feature* const* features);
    ~SorvCaptureAudioUnit();

    void connectPort(uint32_t port, void* data);
    void activate();
    void deactivate();
    SORV_RT void run(uint32_t frames);
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);

    CaptureRecorder& recorder() { return recorder_; }

private:
    SorvCaptureAudioUnit() = default;
    SORV_RT void readControls();
    SORV_RT void writeOutputs();

    CaptureRecorder recorder_;
    std::unique_ptr<WriterQueue> writer_;
    std::array<float*, portCount> ports_{};
    float lastRecord_ = 0.0f;
    bool recordSeen_ = false; // the first run applies whatever "record" the host set up front
    float lastSend_ = 0.0f;
    float lastClear_ = 0.0f;
};

// The data of the host's feature `uri`, or null when the host does not offer it.
const void* findFeature(const LV2_Feature* const* features, const char* uri);

// Logs through the host's log feature when it gives one (with map), else to standard error.
void logInstantiateError(const LV2_Feature* const* features, const char* message);

} // namespace sorv::capture
