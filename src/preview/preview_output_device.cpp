/*
 * Decodes the start of an audio file into memory, then plays it through an audio device. The
 * starter finishes decoding before it makes the device, so the render callback only reads a buffer
 * that no longer changes. A fractional cursor bridges the file's rate and the device's. The
 * callback reports through two atomics, which the getters read and, for the position, turn into
 * seconds at the file's rate.
 */
#include "preview/preview_output_device.h"

#include "platform/audio/audio_device.h"
#include "store/audio_files/audio_file.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace sorv {

namespace {

// At most ten minutes of a preview are decoded; a list preview is a glance, not a player.
constexpr double kMaxPreviewSeconds = 600.0;

class DevicePreviewOutput final : public PreviewOutput {
public:
    DevicePreviewOutput(std::vector<float> frames, int channels, double fileRate)
        : frames_(std::move(frames)), channels_(channels), fileRate_(fileRate)
    {}
    ~DevicePreviewOutput() override
    {
        // Closed while the frames and the cursor its callback uses still exist.
        if (device_)
            device_->close();
    }

    bool start(std::unique_ptr<AudioDevice> device)
    {
        AudioDeviceConfig config;
        config.openInput = false;
        config.preferredRate = unsigned(std::lround(fileRate_));
        config.clientName = "Sorv preview";
        if (!device || device->open(config, &DevicePreviewOutput::render, this) != AudioDeviceStatus::ok)
            return false;
        // File frames per device frame: 44100 Hz on a 48000 Hz device gives 0.91875. Set before
        // start(), since render() reads it without synchronisation; the floor of 1.0 avoids
        // dividing by zero.
        step_ = fileRate_ / std::max(device->info().sampleRate, 1.0);
        device_ = std::move(device);
        return device_->start() == AudioDeviceStatus::ok;
    }

    double position() const override { return double(position_.load(std::memory_order_relaxed)) / fileRate_; }
    double duration() const override { return double(frameCount()) / fileRate_; }
    bool finished() const override { return done_.load(std::memory_order_relaxed); }

private:
    std::int64_t frameCount() const { return std::int64_t(frames_.size()) / std::max(channels_, 1); }

    // Real-time thread: reads the decoded frames, steps at the file's rate over the device's.
    static void render(void* context, const AudioBlock& block) noexcept
    {
        auto* self = static_cast<DevicePreviewOutput*>(context);
        const std::int64_t count = self->frameCount();
        for (unsigned f = 0; f < block.frames; ++f) {
            // Truncation picks the frame at or before the cursor; nothing is interpolated.
            const std::int64_t i = std::int64_t(self->cursor_);
            for (unsigned c = 0; c < block.outputChannels; ++c) {
                float v = 0;
                // Channels wrap around: mono feeds every output, and stereo on four outputs goes
                // 0, 1, 0, 1. Past the end, v stays 0 and the output is silent.
                if (i < count)
                    v = self->frames_[std::size_t(i * self->channels_ + int(c) % self->channels_)];
                block.out[c][f] = v;
            }
            if (i < count)
                self->cursor_ += self->step_;
        }
        // A step above 1 can jump past the end: with 10 frames, 9.5 plus 2 gives 11.5, reported as
        // 10.
        const std::int64_t at = std::min(std::int64_t(self->cursor_), count);
        self->position_.store(at, std::memory_order_relaxed);
        if (at >= count)
            self->done_.store(true, std::memory_order_relaxed);
    }

    const std::vector<float> frames_;
    const int channels_;
    const double fileRate_;
    double step_ = 1;
    // Used by render() alone; other threads see position_ instead.
    double cursor_ = 0;
    std::atomic<std::int64_t> position_{0};
    std::atomic<bool> done_{false};
    std::unique_ptr<AudioDevice> device_;
};

} // namespace

PreviewStarter devicePreviewStarter(std::function<std::unique_ptr<AudioDevice>()> makeDevice)
{
    return [makeDevice = std::move(makeDevice)](const QUrl& file) -> std::unique_ptr<PreviewOutput> {
        auto opened = AudioFile::open(file.toLocalFile());
        if (!opened)
            return nullptr;
        AudioFile& audio = **opened;
        const int channels = audio.channelCount();
        // A limit in frames, not samples: 28,800,000 at 48000 Hz.
        const auto limit = std::int64_t(kMaxPreviewSeconds * audio.sampleRate());
        std::vector<float> frames;
        std::vector<float> chunk(std::size_t(4096 * channels));
        std::int64_t total = 0;
        while (total < limit) {
            auto got = audio.read(chunk.data(), std::min<std::int64_t>(4096, limit - total));
            // A read error partway gives up the whole preview, including what was already decoded.
            if (!got)
                return nullptr;
            if (*got == 0)
                break;
            frames.insert(frames.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(*got * channels));
            total += *got;
        }
        auto output = std::make_unique<DevicePreviewOutput>(std::move(frames), channels, audio.sampleRate());
        if (!output->start(makeDevice()))
            return nullptr;
        return output;
    };
}

} // namespace sorv
