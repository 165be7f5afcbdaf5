/*
 * Loads the plug-in through lilv, connects its ports to memory owned by the host and runs it block
 * by block on the caller's thread. The constructor goes from world to plug-in to instance and
 * returns early when a step fails, which leaves loaded() false; the other calls need a loaded
 * plug-in. During a run the plug-in may call back into the static functions, which find the host
 * through their handle. Jobs it schedules wait in a queue until runWorkerJobs() takes them.
 */
#include "lv2_test_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sorv::capture::test {

namespace {
constexpr uint32_t kAudioBufferFrames = 8192;
constexpr const char* kPluginUri = "urn:sorv:SorvAU";
} // namespace

std::string Lv2TestHost::bundleDir()
{
    // The closing slash matters: lilv expects a bundle URI to end with one.
    return std::string(SORV_CAPTURE_LV2_DIR) + "/SorvAU.lv2/";
}

Lv2TestHost::Lv2TestHost(Options options)
{
    world_ = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, bundleDir().c_str());
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world_, kPluginUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (!plugin_)
        return;

    // The feature structs are members because the plug-in may keep pointers to them as long as the
    // instance lives. Their handle is `this`, so the host must not move.
    map_ = {this, &Lv2TestHost::map};
    log_ = {this, &Lv2TestHost::logPrintf, &Lv2TestHost::logVprintf};
    schedule_ = {this, &Lv2TestHost::scheduleWork};
    featureStore_[0] = {LV2_URID__map, &map_};
    featureStore_[1] = {LV2_LOG__log, &log_};
    featureStore_[2] = {LV2_WORKER__schedule, &schedule_};
    features_.push_back(&featureStore_[0]);
    if (options.log)
        features_.push_back(&featureStore_[1]);
    if (options.worker)
        features_.push_back(&featureStore_[2]);
    // LV2 ends the feature list with a null pointer.
    features_.push_back(nullptr);

    instance_ = lilv_plugin_instantiate(plugin_, options.sampleRate, features_.data());
    if (!instance_)
        return;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    // Sized once, before any port is connected: a later resize could move the values away from the
    // addresses the plug-in holds.
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    for (uint32_t p = 0; p < ports; ++p) {
        // lilv reports NaN for a port without a default; such a port stays at 0.
        if (!std::isnan(defaults[p]))
            controls_[p] = defaults[p];
        lilv_instance_connect_port(instance_, p, &controls_[p]);
    }
    for (auto& buffer : buffers_)
        buffer.assign(kAudioBufferFrames, 0.0f);
    // The loop above gave each port a single float. Ports 0 to 3 carry audio, in the order left
    // in, right in, left out, right out, and need whole buffers before the first run.
    for (uint32_t p = 0; p < 4; ++p)
        lilv_instance_connect_port(instance_, p, buffers_[p].data());
    lilv_instance_activate(instance_);
}

Lv2TestHost::~Lv2TestHost()
{
    if (instance_) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    // Last, because the plug-in description belongs to the world.
    lilv_world_free(world_);
}

uint32_t Lv2TestHost::portIndex(const char* symbol) const
{
    LilvNode* node = lilv_new_string(world_, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, node);
    lilv_node_free(node);
    // An unknown symbol ends the test program, so the returned index always fits controls_.
    if (!port)
        std::abort();
    return lilv_port_get_index(plugin_, port);
}

void Lv2TestHost::setControl(const char* symbol, float value)
{
    // The port is connected to this element, so the plug-in sees the value at its next run.
    controls_[portIndex(symbol)] = value;
}
float Lv2TestHost::control(const char* symbol) const
{
    return controls_[portIndex(symbol)];
}

void Lv2TestHost::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, uint32_t frames)
{
    // 20,000 frames would run as 8192, 8192 and 3616.
    for (uint32_t offset = 0; offset < frames;) {
        // Blocks bigger than the host's buffers would be a host error; the tests stay below.
        const uint32_t n = std::min(frames - offset, kAudioBufferFrames);
        std::memcpy(buffers_[0].data(), inLeft + offset, n * sizeof(float));
        std::memcpy(buffers_[1].data(), inRight + offset, n * sizeof(float));
        // Only run() itself is watched, not the copying around it. counting_ tells scheduleWork()
        // that a count is open.
        counting_ = sorv::test::RealtimeWatch::available();
        if (counting_)
            sorv::test::RealtimeWatch::begin();
        lilv_instance_run(instance_, n);
        if (counting_)
            deedsInRun_ += sorv::test::RealtimeWatch::end();
        counting_ = false;
        std::memcpy(outLeft + offset, buffers_[2].data(), n * sizeof(float));
        std::memcpy(outRight + offset, buffers_[3].data(), n * sizeof(float));
        offset += n;
    }
}

int Lv2TestHost::runWorkerJobs()
{
    const auto* worker =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    int ran = 0;
    while (!pendingJobs_.empty()) {
        // The job leaves the queue before it runs, so work() may schedule another: that one is
        // appended and run by this same loop.
        std::vector<uint8_t> job = std::move(pendingJobs_.front());
        pendingJobs_.erase(pendingJobs_.begin());
        worker->work(lilv_instance_get_handle(instance_), &Lv2TestHost::respond, this, uint32_t(job.size()),
                     job.data());
        ++ran;
    }
    return ran;
}

void Lv2TestHost::sleepBriefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

LV2_URID Lv2TestHost::map(LV2_URID_Map_Handle handle, const char* uri)
{
    auto* host = static_cast<Lv2TestHost*>(handle);
    for (size_t i = 0; i < host->uris_.size(); ++i)
        if (host->uris_[i] == uri)
            return LV2_URID(i + 1);
    // Numbers start at 1 because LV2 reserves 0. Entries are never removed or reordered, so a URI
    // keeps its number.
    host->uris_.emplace_back(uri);
    return LV2_URID(host->uris_.size());
}

int Lv2TestHost::logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = logVprintf(handle, type, format, args);
    va_end(args);
    return written;
}

int Lv2TestHost::logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
{
    auto* host = static_cast<Lv2TestHost*>(handle);
    // Longer messages are cut to 511 characters, though the returned length is that of the full
    // text.
    char line[512];
    const int written = std::vsnprintf(line, sizeof line, format, args);
    const std::string& typeUri = type >= 1 && type <= host->uris_.size() ? host->uris_[type - 1] : std::string("?");
    host->logLines_.push_back(typeUri + " " + line);
    return written;
}

// Called from run(): the copy of the job is the host's work, so it stays outside the count.
LV2_Worker_Status Lv2TestHost::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    auto* host = static_cast<Lv2TestHost*>(handle);
    // Closing the count here and opening a new one below splits the run in two; process() adds the
    // second part.
    if (host->counting_)
        host->deedsInRun_ += sorv::test::RealtimeWatch::end();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The plug-in's data is only valid during this call, so the queue keeps its own bytes.
    host->pendingJobs_.emplace_back(bytes, bytes + size);
    if (host->counting_)
        sorv::test::RealtimeWatch::begin();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2TestHost::respond(LV2_Worker_Respond_Handle, uint32_t, const void*)
{
    return LV2_WORKER_SUCCESS;
}

} // namespace sorv::capture::test
