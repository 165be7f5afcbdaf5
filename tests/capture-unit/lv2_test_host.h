#pragma once

#include "support/realtime_watch.h"

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorv::capture::test {

// A small LV2 host on lilv that loads SorvAU from the build tree, the way a real host does:
// the bundle's Turtle decides the binary and the ports. It offers urid:map and log:log always and
// the worker feature on request; worker jobs run when the test calls runWorkerJobs(), off run().
class Lv2TestHost {
public:
    struct Options {
        double sampleRate = 48000.0;
        bool worker = false;
        bool log = true;
    };

    static std::string bundleDir();
    explicit Lv2TestHost(Options options);
    ~Lv2TestHost();
    Lv2TestHost(const Lv2TestHost&) = delete;
    Lv2TestHost& operator=(const Lv2TestHost&) = delete;

    bool loaded() const { return instance_ != nullptr; }
    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    LilvInstance* instance() const { return instance_; }
    const std::vector<std::string>& logLines() const { return logLines_; }

    void setControl(const char* symbol, float value);
    float control(const char* symbol) const;

    // Runs one block: copies the inputs in, runs the plug-in, copies the outputs out. What run()
    // did that real-time code must not (allocations, frees, locks) adds up in realtimeDeedsInRun().
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, uint32_t frames);
    const sorv::test::RealtimeCounts& realtimeDeedsInRun() const { return deedsInRun_; }

    // Runs a block of silence until `done` holds or about `seconds` of wall time passed,
    // running queued worker jobs between blocks. Used to wait for the writer.
    template <class Done>
    bool runUntil(Done done, double seconds = 30.0);
    int runWorkerJobs();

private:
    uint32_t portIndex(const char* symbol) const;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri);
    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    void sleepBriefly();

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::vector<std::string> uris_;
    LV2_URID_Map map_{};
    LV2_Log_Log log_{};
    LV2_Worker_Schedule schedule_{};
    std::array<LV2_Feature, 3> featureStore_{};
    std::vector<const LV2_Feature*> features_;
    std::vector<std::string> logLines_;
    std::vector<std::vector<uint8_t>> pendingJobs_;
    std::vector<float> controls_;
    std::vector<float> buffers_[4];
    sorv::test::RealtimeCounts deedsInRun_;
    bool counting_ = false;
};

template <class Done>
bool Lv2TestHost::runUntil(Done done, double seconds)
{
    std::vector<float> silence(256, 0.0f), outL(256), outR(256);
    for (int i = 0; i < int(seconds * 100); ++i) {
        runWorkerJobs();
        process(silence.data(), silence.data(), outL.data(), outR.data(), 256);
        if (done())
            return true;
        sleepBriefly();
    }
    return false;
}

} // namespace sorv::capture::test
