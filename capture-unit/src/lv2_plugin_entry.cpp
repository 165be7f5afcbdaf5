// The plug-in's LV2 entry point. Only lv2_descriptor (and lv2ui_descriptor, in the panel's
// entry) leave the library; everything else is built with hidden visibility.
#include "sorv_capture_audio_unit.h"

#include <cstring>

namespace {

using sorv::capture::SorvCaptureAudioUnit;

// The handle is the pointer that instantiate gave the host, passed as void*, so the cast holds
// only while instantiate returns exactly this type.
SorvCaptureAudioUnit* unitOf(LV2_Handle handle)
{
    return static_cast<SorvCaptureAudioUnit*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return SorvCaptureAudioUnit::instantiate(rate, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    unitOf(handle)->connectPort(port, data);
}
void activate(LV2_Handle handle)
{
    unitOf(handle)->activate();
}
void run(LV2_Handle handle, uint32_t frames)
{
    unitOf(handle)->run(frames);
}
void deactivate(LV2_Handle handle)
{
    unitOf(handle)->deactivate();
}
void cleanup(LV2_Handle handle)
{
    // The destructor resets the writer first, so without a host worker this blocks until the
    // writer thread has run its queued jobs and joined.
    delete unitOf(handle);
}

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle respondHandle,
                       uint32_t size, const void* data)
{
    return unitOf(handle)->work(respond, respondHandle, size, data);
}

// Nothing arrives here, because the unit's work ignores its respond function.
LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*)
{
    return LV2_WORKER_SUCCESS;
}

const void* extensionData(const char* uri)
{
    // Static, since the host keeps using the returned pointer after this call; the null third
    // entry is the optional end_run.
    static const LV2_Worker_Interface worker{work, workResponse, nullptr};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    return nullptr;
}

const LV2_Descriptor descriptor{
    sorv::capture::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Hosts count the index up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &descriptor : nullptr;
}
