#pragma once

// Encodes the screen video as it is recorded: pictures handed in by the frame grabber and the
// sound read from the engine's output tap go into a fragmented MP4 (H.264 through libx264,
// "veryfast", CRF 20, a key frame every second; AAC at 160 kbit/s). The file is whole up to its
// last fragment at every moment, so a capture cut short by a crash can still be rebuilt.
//
// Threads: open(), ready(), submit() and elapsed() are called from the GUI thread; finish() from
// any one thread once no more pictures are submitted (the recorder finishes on a thread of its
// own), and the destructor after it. The encoding runs on this object's own thread.
// picturesEncoded() from any thread. submit() never waits: it takes a picture only when the
// encoder is ready for one.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace sorv {

class AudioTap;

class VideoStreamEncoder {
public:
    struct Settings {
        QSize size; // pixels; made even
        int framesPerSecond = 30;
        int crf = 20;
        int audioBitrate = 160'000;
        // The engine's output; none records silence.
        AudioTap* tap = nullptr;
        // Used until the tap reports its own rate.
        int sampleRate = 48000;
    };

    VideoStreamEncoder();
    ~VideoStreamEncoder();
    VideoStreamEncoder(const VideoStreamEncoder&) = delete;
    VideoStreamEncoder& operator=(const VideoStreamEncoder&) = delete;

    // Creates the file and starts the encoding thread; the capture's clock starts here. The error
    // text when the file or an encoder can't be made.
    std::optional<QString> open(const QString& path, const Settings& settings);

    // True when the encoder can take a picture now (fewer than a few wait to be encoded).
    bool ready() const;
    // Hands over a picture taken `seconds` after open(); false (nothing taken) when not ready.
    // A picture of another size is scaled to the video's size.
    bool submit(QImage picture, double seconds);

    // Seconds since open().
    double elapsed() const;

    // Ends the video at this moment: encodes what is pending, fills the sound up to the end,
    // writes the last fragment and closes the file. The error text when that failed.
    std::optional<QString> finish();

    // Pictures encoded so far (any thread).
    int picturesEncoded() const { return encoded_.load(); }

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
