// A bare LV2 host: LV2 plug-ins run one after another on blocks of a period's frames, paced by a
// timer on a SCHED_FIFO thread (where this user may have one), each block's run() calls timed on
// the wall clock and on the thread's CPU clock. No JACK, no Qt and none of Sorv's code: what the
// plug-ins cost by themselves, beside which bench/audio/engine_xruns.sh reads the engine's
// callbacks with the same plug-ins. The input is silence, as the dummy server's capture ports
// give; denormals flush to zero as on Sorv's render thread.
//   bench_bare_plugin_host SECONDS PERIOD_FRAMES TAG URI [URI...]
// Prints "name: value unit" lines: the block's median, p99.99 and maximum against the period, how
// many blocks took over half of it, and the slowest block's time on the CPU.
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <xmmintrin.h>

#define kSampleRate 48000.0
#define kMaxPlugins 8
#define kMaxPorts 32

typedef struct {
    LilvInstance* instance;
    float controls[kMaxPorts];
} Plugin;

typedef struct {
    Plugin plugins[kMaxPlugins];
    int count;
    uint32_t frames;
    float* buffers[3][2]; // silence in, then two buffers the chain passes between
    double seconds;
    uint64_t* wallNs;
    uint64_t* cpuNs;
    size_t blocks;
} Run;

static uint64_t nowNs(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// Connects a plug-in's first two audio inputs and outputs (a mono one's one of each) to the chain's
// buffers and every control input to its default; control outputs get a place of their own.
static int connect(const LilvPlugin* p, LilvWorld* world, Plugin* plugin, float* in[2], float* out[2])
{
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
    const uint32_t ports = lilv_plugin_get_num_ports(p);
    if (ports > kMaxPorts)
        return 0;
    float defaults[kMaxPorts];
    lilv_plugin_get_port_ranges_float(p, NULL, NULL, defaults);
    int ins = 0, outs = 0, ok = 1;
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
        const int isInput = lilv_port_is_a(p, port, input);
        if (lilv_port_is_a(p, port, audio)) {
            float* buffer = isInput ? in[ins < 2 ? ins : 1] : out[outs < 2 ? outs : 1];
            isInput ? ++ins : ++outs;
            lilv_instance_connect_port(plugin->instance, i, buffer);
        } else if (lilv_port_is_a(p, port, control)) {
            plugin->controls[i] = isInput && defaults[i] == defaults[i] ? defaults[i] : 0.0f;
            lilv_instance_connect_port(plugin->instance, i, &plugin->controls[i]);
        } else if (!lilv_port_has_property(p, port, optional)) {
            ok = 0; // an atom or CV port this host doesn't feed
        }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(optional);
    return ok && ins > 0 && outs > 0;
}

static void* render(void* arg)
{
    Run* run = arg;
    _mm_setcsr(_mm_getcsr() | 0x8040u); // flush-to-zero | denormals-are-zero
    const uint64_t periodNs = (uint64_t)(1e9 * run->frames / kSampleRate);
    const size_t total = (size_t)(run->seconds * kSampleRate / run->frames);
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (size_t b = 0; b < total; ++b) {
        next.tv_nsec += (long)periodNs;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        const uint64_t wall0 = nowNs(CLOCK_MONOTONIC), cpu0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < run->count; ++i)
            lilv_instance_run(run->plugins[i].instance, run->frames);
        run->cpuNs[b] = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        run->wallNs[b] = nowNs(CLOCK_MONOTONIC) - wall0;
        run->blocks = b + 1;
    }
    return NULL;
}

static int byValue(const void* a, const void* b)
{
    const uint64_t x = *(const uint64_t*)a, y = *(const uint64_t*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s SECONDS PERIOD_FRAMES TAG URI [URI...]\n", argv[0]);
        return 2;
    }
    Run run = {.seconds = atof(argv[1]), .frames = (uint32_t)atoi(argv[2])};
    const char* tag = argv[3];
    if (run.seconds <= 0 || run.frames == 0 || run.frames > 8192 || argc - 4 > kMaxPlugins)
        return 2;
    mlockall(MCL_CURRENT | MCL_FUTURE);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c)
            run.buffers[i][c] = calloc(run.frames, sizeof(float));

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    for (int a = 4; a < argc; ++a) {
        LilvNode* uri = lilv_new_uri(world, argv[a]);
        const LilvPlugin* p = lilv_plugins_get_by_uri(all, uri);
        lilv_node_free(uri);
        Plugin* plugin = &run.plugins[run.count];
        plugin->instance = p ? lilv_plugin_instantiate(p, kSampleRate, NULL) : NULL;
        // The first plug-in reads the silence; each one after reads what the one before wrote.
        float** in = run.count == 0 ? run.buffers[0] : run.buffers[1 + (run.count - 1) % 2];
        float** out = run.buffers[1 + run.count % 2];
        if (!plugin->instance || !connect(p, world, plugin, in, out)) {
            fprintf(stderr, "can't host %s\n", argv[a]);
            return 1;
        }
        lilv_instance_activate(plugin->instance);
        ++run.count;
    }

    const size_t capacity = (size_t)(run.seconds * kSampleRate / run.frames) + 1;
    run.wallNs = calloc(capacity, sizeof(uint64_t));
    run.cpuNs = calloc(capacity, sizeof(uint64_t));
    // The first second (plug-ins touching their buffers, caches warming) is not kept.
    const double seconds = run.seconds;
    run.seconds = 1.0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    struct sched_param param = {.sched_priority = 60};
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
    pthread_attr_setschedparam(&attr, &param);
    pthread_t thread;
    int realtime = 1;
    if (pthread_create(&thread, &attr, render, &run) != 0) {
        realtime = 0;
        pthread_create(&thread, NULL, render, &run);
    }
    pthread_join(thread, NULL);
    run.seconds = seconds;
    run.blocks = 0;
    pthread_create(&thread, realtime ? &attr : NULL, render, &run);
    pthread_join(thread, NULL);

    const double periodUs = 1e6 * run.frames / kSampleRate;
    size_t slowest = 0, overHalf = 0;
    for (size_t b = 0; b < run.blocks; ++b) {
        if (run.wallNs[b] > run.wallNs[slowest])
            slowest = b;
        if (run.wallNs[b] / 1000.0 > periodUs / 2)
            ++overHalf;
    }
    const uint64_t slowestWall = run.wallNs[slowest], slowestCpu = run.cpuNs[slowest];
    qsort(run.wallNs, run.blocks, sizeof(uint64_t), byValue);
    const double median = run.wallNs[run.blocks / 2] / 1000.0;
    const double p9999 = run.wallNs[(size_t)(run.blocks * 0.9999)] / 1000.0;
    const double max = slowestWall / 1000.0;
    printf("bare_host_scheduling_%s: %s\n", tag, realtime ? "SCHED_FIFO 60" : "normal (no real-time rights)");
    printf("bare_host_blocks_%s: %zu blocks of %u frames (period %.1f us)\n", tag, run.blocks, run.frames, periodUs);
    printf("bare_host_median_%s: %.1f us (%.1f %%)\n", tag, median, 100 * median / periodUs);
    printf("bare_host_p99.99_%s: %.1f us (%.1f %%)\n", tag, p9999, 100 * p9999 / periodUs);
    printf("bare_host_max_%s: %.1f us (%.1f %%), %.1f us of it on the CPU\n", tag, max, 100 * max / periodUs,
           slowestCpu / 1000.0);
    printf("bare_host_over_half_period_%s: %zu blocks\n", tag, overHalf);
    for (int i = 0; i < run.count; ++i) {
        lilv_instance_deactivate(run.plugins[i].instance);
        lilv_instance_free(run.plugins[i].instance);
    }
    lilv_world_free(world);
    return 0;
}
