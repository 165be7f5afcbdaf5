#pragma once

// Encodes the screen video as it is recorded: pictures handed in by the frame grabber and the
// sound read from the engine's output tap go into a fragmented MP4 (H.264 through libx264,
// "veryfast", CRF 20, a key frame every second; AAC at 160 kbit/s). The file is whole up to its
// last fragment at every moment, so a capture cut short by a crash can still be rebuilt. The
// encoder itself (FfmpegStreamEncoder) lives in the media module and is made through the entries
// below.
//
// Threads: open(), ready(), submit() and elapsed() are called from the GUI thread; finish() from
// any one thread once no more pictures are submitted (the recorder finishes on a thread of its
// own), and the destructor after it. The encoding runs on the encoder's own thread.
// picturesEncoded() from any thread. submit() never waits: it takes a picture only when the
// encoder is ready for one.

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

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

    virtual ~VideoStreamEncoder() = default;

    // Creates the file and starts the encoding thread; the capture's clock starts here. The error
    // text when the file or an encoder can't be made.
    virtual std::optional<QString> open(const QString& path, const Settings& settings) = 0;

    // True when the encoder can take a picture now (fewer than a few wait to be encoded).
    virtual bool ready() const = 0;
    // Hands over a picture taken `seconds` after open(); false (nothing taken) when not ready.
    // A picture of another size is scaled to the video's size.
    virtual bool submit(QImage picture, double seconds) = 0;

    // Seconds since open().
    virtual double elapsed() const = 0;

    // Ends the video at this moment: encodes what is pending, fills the sound up to the end,
    // writes the last fragment and closes the file. The error text when that failed.
    virtual std::optional<QString> finish() = 0;

    // Pictures encoded so far (any thread).
    virtual int picturesEncoded() const = 0;
};

// The media module's entries: a new encoder (null when libx264 or AAC are missing), and whether
// they are there.
inline constexpr const char* kMakeVideoStreamEncoderEntry = "sorv_media_make_video_stream_encoder";
using MakeVideoStreamEncoderEntry = std::unique_ptr<VideoStreamEncoder>();
inline constexpr const char* kVideoStreamEncoderAvailableEntry = "sorv_media_video_stream_encoder_available";
using VideoStreamEncoderAvailableEntry = bool();

} // namespace sorv
