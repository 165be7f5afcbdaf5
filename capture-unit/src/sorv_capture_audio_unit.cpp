#include "sorv_capture_audio_unit.h"

#include "thread_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

namespace sorv::capture {

namespace {

// Real-time safe by the LV2 worker's contract: schedule_work copies the job into the host's ring.
class Lv2WorkerWriter final : public WriterQueue {
public:
    explicit Lv2WorkerWriter(const LV2_Worker_Schedule* schedule) : schedule_(schedule) {}
    SORV_RT bool post(const WriterJob& job) noexcept override
    {
        return schedule_->schedule_work(schedule_->handle, sizeof job, &job) == LV2_WORKER_SUCCESS;
    }

private:
    const LV2_Worker_Schedule* schedule_;
};

void logLine(const LV2_Feature* const* features, const char* typeUri, const char* message)
{
    const auto* log = static_cast<const LV2_Log_Log*>(findFeature(features, LV2_LOG__log));
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    if (log && map) {
        log->printf(log->handle, map->map(map->handle, typeUri), "SorvAU: %s\n", message);
        return;
    }
    std::fprintf(stderr, "SorvAU: %s\n", message);
}

} // namespace

const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    if (!features)
        return nullptr;
    for (const LV2_Feature* const* f = features; *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

void logInstantiateError(const LV2_Feature* const* features, const char* message)
{
    logLine(features, LV2_LOG__Error, message);
}

SorvCaptureAudioUnit* SorvCaptureAudioUnit::instantiate(double sampleRate, const LV2_Feature* const* features)
{
    // No feature is required; the ones used are all optional. What can go wrong is a rate we
    // can't record at, or no thread for the writer.
    if (!std::isfinite(sampleRate) || sampleRate < 1.0 || sampleRate > 1536000.0) {
        logInstantiateError(features, "unsupported sample rate");
        return nullptr;
    }
    try {
        std::unique_ptr<SorvCaptureAudioUnit> unit(new SorvCaptureAudioUnit());
        unit->recorder_.prepare(sampleRate);
        if (!unit->recorder_.hasTape())
            logLine(features, LV2_LOG__Warning, "no memory for the tape: passing audio through without recording");
        const auto* schedule = static_cast<const LV2_Worker_Schedule*>(findFeature(features, LV2_WORKER__schedule));
        if (schedule && schedule->schedule_work) {
            unit->writer_ = std::make_unique<Lv2WorkerWriter>(schedule);
        } else {
            CaptureRecorder* recorder = &unit->recorder_;
            unit->writer_ = std::make_unique<ThreadWriter>([recorder](const WriterJob& job) { recorder->runJob(job); });
        }
        unit->recorder_.setWriter(unit->writer_.get());
        return unit.release();
    } catch (const std::exception& error) {
        logInstantiateError(features, error.what());
    } catch (...) {
        logInstantiateError(features, "could not create the instance");
    }
    return nullptr;
}

SorvCaptureAudioUnit::~SorvCaptureAudioUnit()
{
    // The writer thread finishes its queued jobs and stops before the recorder and its tape go.
    writer_.reset();
}

void SorvCaptureAudioUnit::connectPort(uint32_t port, void* data)
{
    if (port < portCount)
        ports_[port] = static_cast<float*>(data);
}

void SorvCaptureAudioUnit::activate()
{
    recorder_.beginRendering();
}
void SorvCaptureAudioUnit::deactivate()
{
    recorder_.endRendering();
}

SORV_RT void SorvCaptureAudioUnit::readControls()
{
    // Controls act on changes, like events: a refused arm leaves "record" at 1 in the host, and
    // only a new change of the control asks again.
    if (const float* record = ports_[portRecord]) {
        const float value = *record;
        if (!recordSeen_ || value != lastRecord_)
            recorder_.requestArm(value);
        lastRecord_ = value;
        recordSeen_ = true;
    }
    // Disarming first, then the send, then the clear: "record = 0" and "send = 1" arriving in
    // one block send what was just recorded.
    recorder_.applyRequests();
    if (const float* send = ports_[portSend]) {
        if (*send >= 0.5f && !(lastSend_ >= 0.5f))
            recorder_.requestSend();
        lastSend_ = *send;
    }
    if (const float* clear = ports_[portClear]) {
        if (*clear >= 0.5f && !(lastClear_ >= 0.5f))
            recorder_.requestClear();
        lastClear_ = *clear;
    }
}

SORV_RT void SorvCaptureAudioUnit::writeOutputs()
{
    if (float* armed = ports_[portArmed])
        *armed = recorder_.isArmed() ? 1.0f : 0.0f;
    if (float* sending = ports_[portSending])
        *sending = recorder_.isSending() ? 1.0f : 0.0f;
    if (float* result = ports_[portSendResult])
        *result = recorder_.sendFailed() ? -1.0f : (recorder_.sendCounter() > 0 ? 1.0f : 0.0f);
    if (float* head = ports_[portHead])
        *head = float(double(recorder_.headFrames()) / recorder_.sampleRate());
}

SORV_RT void SorvCaptureAudioUnit::run(uint32_t frames)
{
    readControls();
    const float* inputs[2] = {ports_[portInLeft], ports_[portInRight]};
    float* outputs[2] = {ports_[portOutLeft], ports_[portOutRight]};
    for (int c = 0; c < 2; ++c) {
        if (!outputs[c])
            continue;
        if (!inputs[c])
            std::memset(outputs[c], 0, frames * sizeof(float));
        else if (inputs[c] != outputs[c])
            std::memmove(outputs[c], inputs[c], frames * sizeof(float));
    }
    // A channel without both of its buffers is recorded as missing, not as silence.
    const float* recorded[2] = {inputs[0] ? outputs[0] : nullptr, inputs[1] ? outputs[1] : nullptr};
    recorder_.record(recorded, 2, frames);
    writeOutputs();
}

LV2_Worker_Status SorvCaptureAudioUnit::work(LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                                             const void* data)
{
    if (size != sizeof(WriterJob) || !data)
        return LV2_WORKER_ERR_UNKNOWN;
    WriterJob job;
    std::memcpy(&job, data, sizeof job);
    if (job.kind != WriterJob::Kind::exportTape && job.kind != WriterJob::Kind::clearTape)
        return LV2_WORKER_ERR_UNKNOWN;
    recorder_.runJob(job);
    return LV2_WORKER_SUCCESS;
}

} // namespace sorv::capture
