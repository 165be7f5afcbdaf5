#pragma once

// The screen video's encoder on FFmpeg (see VideoStreamEncoder), built into the media module.
// Threads: as VideoStreamEncoder's; the encoding runs on this object's own thread.

#include "video/video_stream_encoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace sorv {

class FfmpegStreamEncoder final : public VideoStreamEncoder {
public:
    FfmpegStreamEncoder();
    ~FfmpegStreamEncoder() override;
    FfmpegStreamEncoder(const FfmpegStreamEncoder&) = delete;
    FfmpegStreamEncoder& operator=(const FfmpegStreamEncoder&) = delete;

    std::optional<QString> open(const QString& path, const Settings& settings) override;
    bool ready() const override;
    bool submit(QImage picture, double seconds) override;
    double elapsed() const override;
    std::optional<QString> finish() override;
    int picturesEncoded() const override { return encoded_.load(); }

    static bool available(); // libx264 and AAC are there

private:
    struct State;
    void run();

    std::unique_ptr<State> state_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    // Pictures handed over and not yet encoded, with their times: a few, so that a picture that
    // takes long to encode (a busy machine) costs no frame.
    static constexpr std::size_t kMaxPending = 4;
    std::deque<std::pair<QImage, double>> pending_;
    bool stopping_ = false;
    double stopSeconds_ = 0;
    std::optional<QString> failure_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<int> encoded_{0};
};

} // namespace sorv
