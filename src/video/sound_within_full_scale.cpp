#include "video/sound_within_full_scale.h"

#include "store/audio_files/ffmpeg_audio_file.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace sorv {

namespace {

// AAC's frame: each one's samples come from its own block and the overlap of its neighbours'.
constexpr int kFrame = 1024;
// Where a frame that went over is aimed the next time, below kRefittedSoundPeak: how far AAC's
// ringing differs from one encoding of a passage to the next.
constexpr float kAim = 0.92f;
// Each round turns down only what still went over, so few are needed; a sound still over after
// this many is kept as the last round made it (far closer than the recording's own).
constexpr int kMaxRounds = 8;

// How many samples of each channel are read from the recording at a time. The check holds a few
// such pieces and the encoded packets, never the whole decoded sound: a two-hour capture decodes
// to gigabytes.
constexpr std::int64_t kPiece = 4096;

using Failure = std::optional<QString>;

// The highest sample of each AAC frame, over all channels, gathered as the samples come in order.
class FramePeaks {
public:
    explicit FramePeaks(std::size_t length) : length_(length), peaks_((length + kFrame - 1) / kFrame, 0.0f) {}

    // One channel's samples from `at` on; those past the sound's length are left out.
    void add(const float* samples, std::size_t count, std::size_t at)
    {
        for (std::size_t i = 0; i < count && at + i < length_; ++i)
            peaks_[(at + i) / kFrame] = std::max(peaks_[(at + i) / kFrame], std::fabs(samples[i]));
    }
    const std::vector<float>& peaks() const { return peaks_; }

private:
    std::size_t length_;
    std::vector<float> peaks_;
};

struct SoundShape {
    int rate = 48000;
    int channels = 0;
    std::size_t length = 0;
};

// Reads the recording's sound from its start, handing each piece (interleaved, `frames` long) to
// `piece` with the shape read before it (its length is where the piece starts); the sound's
// shape once all is read.
using Piece = std::function<Failure(const float* interleaved, std::size_t frames, const SoundShape& before)>;
std::variant<SoundShape, QString> readInPieces(const QString& path, const Piece& piece)
{
    auto file = FfmpegAudioFile::open(path);
    if (!file)
        return QString::fromStdString(file.error().describe());
    AudioFile& audio = **file;
    SoundShape shape{int(std::lround(audio.sampleRate())), audio.channelCount(), 0};
    if (shape.channels < 1)
        return QStringLiteral("the recording has no sound");
    std::vector<float> block(std::size_t(kPiece * shape.channels));
    while (true) {
        const auto read = audio.read(block.data(), kPiece);
        if (!read)
            return QString::fromStdString(read.error().describe());
        if (*read == 0)
            return shape;
        if (Failure failure = piece(block.data(), std::size_t(*read), shape))
            return *failure;
        shape.length += std::size_t(*read);
    }
}

// A frame's gain at its sample `i`: at each frame's edge the lower of the two frames' gains, in a
// straight line in between, so no frame is louder than its own gain lets it be and the level
// never jumps.
float gainAt(const std::vector<float>& gains, std::size_t i)
{
    const auto edge = [&](std::size_t j) {
        const std::size_t last = gains.size() - 1;
        return std::min(gains[std::min(j == 0 ? 0 : j - 1, last)], gains[std::min(j, last)]);
    };
    const std::size_t j = i / kFrame;
    const float along = float(i % kFrame) / kFrame;
    return edge(j) + (edge(j + 1) - edge(j)) * along;
}

// Decodes packets as they are made and measures what a player hears: the encoder's priming left
// out, no further than the sound's length.
class HeardPeaks {
public:
    HeardPeaks(const AVCodecContext* encoder, std::size_t length) : peaks_(length), skip_(encoder->initial_padding)
    {
        const AVCodec* codec = avcodec_find_decoder(encoder->codec_id);
        decoder_.reset(avcodec_alloc_context3(codec));
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        avcodec_parameters_from_context(parameters, encoder);
        avcodec_parameters_to_context(decoder_.get(), parameters);
        avcodec_parameters_free(&parameters);
        channels_ = encoder->ch_layout.nb_channels;
        opened_ = avcodec_open2(decoder_.get(), codec, nullptr);
    }

    // Null at the end.
    Failure decode(const AVPacket* packet)
    {
        if (opened_ < 0)
            return ff::errorText(opened_);
        if (const int e = avcodec_send_packet(decoder_.get(), packet); e < 0)
            return ff::errorText(e);
        while (true) {
            const int e = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return std::nullopt;
            if (e < 0)
                return ff::errorText(e);
            if (frame_->format != AV_SAMPLE_FMT_FLTP || frame_->ch_layout.nb_channels != channels_)
                return QStringLiteral("the decoder changed the sound's format");
            const std::int64_t from = std::min<std::int64_t>(skip_, frame_->nb_samples);
            skip_ -= from;
            for (int c = 0; c < channels_; ++c)
                peaks_.add(reinterpret_cast<const float*>(frame_->extended_data[c]) + from,
                           std::size_t(frame_->nb_samples - from), heard_);
            heard_ += std::size_t(frame_->nb_samples - from);
            av_frame_unref(frame_.get());
        }
    }
    const FramePeaks& peaks() const { return peaks_; }

private:
    ff::Codec decoder_;
    ff::Frame frame_{av_frame_alloc()};
    FramePeaks peaks_;
    std::int64_t skip_;
    int channels_ = 0;
    int opened_ = 0;
    std::size_t heard_ = 0;
};

struct Round {
    RefittedSound encoded;
    std::vector<float> heardPeaks;
};

// One round: `from` (the recording, or the file it was encoded from) read again as long as the
// recording's sound, turned down by `gains`, encoded (AAC at `bitrate`) and decoded as it goes.
std::variant<Round, QString> encodeWithGains(const QString& from, const SoundShape& shape,
                                             const std::vector<float>& gains, std::int64_t bitrate)
{
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (!aac)
        return QStringLiteral("no AAC encoder");
    Round round;
    round.encoded.encoder.reset(avcodec_alloc_context3(aac));
    AVCodecContext* a = round.encoded.encoder.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = shape.rate;
    av_channel_layout_default(&a->ch_layout, shape.channels);
    a->bit_rate = bitrate;
    a->time_base = AVRational{1, shape.rate};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // for the MP4 it goes into
    if (const int e = avcodec_open2(a, aac, nullptr); e < 0)
        return ff::errorText(e);
    HeardPeaks heard(a, shape.length);
    ff::Frame frame(av_frame_alloc());
    ff::Packet packet(av_packet_alloc());
    const auto drain = [&]() -> Failure {
        while (true) {
            const int e = avcodec_receive_packet(a, packet.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return std::nullopt;
            if (e < 0)
                return ff::errorText(e);
            if (Failure failure = heard.decode(packet.get()))
                return failure;
            round.encoded.packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    // Samples wait, one list a channel, until they fill the encoder's frame.
    const std::size_t frameSize = std::size_t(a->frame_size);
    std::vector<std::vector<float>> waiting(std::size_t(shape.channels));
    std::size_t sent = 0;
    const auto send = [&](std::size_t count) -> Failure {
        av_frame_unref(frame.get());
        frame->format = a->sample_fmt;
        frame->sample_rate = a->sample_rate;
        frame->nb_samples = int(count);
        av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
        if (const int e = av_frame_get_buffer(frame.get(), 0); e < 0)
            return ff::errorText(e);
        for (std::size_t c = 0; c < waiting.size(); ++c) {
            std::copy_n(waiting[c].begin(), count, reinterpret_cast<float*>(frame->data[c]));
            waiting[c].erase(waiting[c].begin(), waiting[c].begin() + std::ptrdiff_t(count));
        }
        frame->pts = std::int64_t(sent);
        sent += count;
        if (const int e = avcodec_send_frame(a, frame.get()); e < 0)
            return ff::errorText(e);
        return drain();
    };
    const auto sendFullFrames = [&]() -> Failure {
        while (waiting.front().size() >= frameSize)
            if (Failure failure = send(frameSize))
                return failure;
        return std::nullopt;
    };
    // What `from` holds past the recording's length is left out; what it lacks is silence.
    std::size_t fed = 0;
    auto read = readInPieces(from, [&](const float* piece, std::size_t frames, const SoundShape& before) -> Failure {
        if (before.channels != shape.channels)
            return QStringLiteral("the sound's source has another number of channels");
        const std::size_t wanted = std::min(frames, shape.length - std::min(shape.length, before.length));
        for (std::size_t c = 0; c < waiting.size(); ++c)
            for (std::size_t i = 0; i < wanted; ++i)
                waiting[c].push_back(piece[i * waiting.size() + c] * gainAt(gains, before.length + i));
        fed += wanted;
        return sendFullFrames();
    });
    if (auto* failure = std::get_if<QString>(&read))
        return *failure;
    while (fed < shape.length) {
        const std::size_t silence = std::min(frameSize, shape.length - fed);
        for (auto& samples : waiting)
            samples.insert(samples.end(), silence, 0.0f);
        fed += silence;
        if (Failure failure = sendFullFrames())
            return *failure;
    }
    if (!waiting.front().empty())
        if (Failure failure = send(waiting.front().size()))
            return *failure;
    avcodec_send_frame(a, nullptr);
    if (Failure failure = drain())
        return *failure;
    if (Failure failure = heard.decode(nullptr))
        return *failure;
    round.heardPeaks = heard.peaks().peaks();
    return round;
}

} // namespace

std::variant<SoundWithinFullScale, RefittedSound, QString>
fitSoundWithinFullScale(const QString& path, std::int64_t bitrate, const QString& source)
{
    // The recording's own peaks, gathered frame by frame as it is read.
    std::vector<float> peaks;
    auto read = readInPieces(path, [&peaks](const float* piece, std::size_t frames, const SoundShape& before) -> Failure {
        const std::size_t channels = std::size_t(before.channels);
        peaks.resize((before.length + frames + kFrame - 1) / kFrame, 0.0f);
        for (std::size_t i = 0; i < frames * channels; ++i) {
            float& peak = peaks[(before.length + i / channels) / kFrame];
            peak = std::max(peak, std::fabs(piece[i]));
        }
        return std::nullopt;
    });
    if (auto* failure = std::get_if<QString>(&read))
        return *failure;
    const SoundShape shape = std::get<SoundShape>(read);
    const auto highest = [](const std::vector<float>& p) { return *std::max_element(p.begin(), p.end()); };
    if (shape.length == 0 || highest(peaks) <= 1.0f)
        return SoundWithinFullScale{};

    std::vector<float> gains(peaks.size(), 1.0f);
    std::optional<RefittedSound> last;
    for (int round = 0; round < kMaxRounds; ++round) {
        // A frame that went over is turned down with its neighbours, whose blocks overlap it.
        std::vector<float> lowered = gains;
        const float limit = round == 0 ? 1.0f : kRefittedSoundPeak;
        for (std::size_t j = 0; j < peaks.size(); ++j) {
            if (peaks[j] <= limit)
                continue;
            for (std::size_t k = j == 0 ? 0 : j - 1; k <= std::min(j + 1, peaks.size() - 1); ++k)
                lowered[k] = std::min(lowered[k], gains[k] * kAim / peaks[j]);
        }
        gains = std::move(lowered);
        auto encoded = encodeWithGains(source.isEmpty() ? path : source, shape, gains, bitrate);
        if (auto* failure = std::get_if<QString>(&encoded))
            return *failure;
        Round& done = std::get<Round>(encoded);
        last = std::move(done.encoded);
        peaks = std::move(done.heardPeaks);
        if (highest(peaks) <= kRefittedSoundPeak)
            break;
    }
    return std::move(*last);
}

} // namespace sorv
