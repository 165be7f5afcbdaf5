#include "video/sound_within_full_scale.h"

#include "store/ffmpeg_audio_file.h"

#include <algorithm>
#include <cmath>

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

struct Sound {
    int rate = 48000;
    std::vector<std::vector<float>> channels; // one list of samples per channel, all as long

    std::size_t length() const { return channels.empty() ? 0 : channels.front().size(); }
    std::size_t frames() const { return (length() + kFrame - 1) / kFrame; }
};

std::variant<Sound, QString> decodeFile(const QString& path)
{
    auto file = FfmpegAudioFile::open(path);
    if (!file)
        return QString::fromStdString(file.error().describe());
    AudioFile& audio = **file;
    Sound sound;
    sound.rate = int(std::lround(audio.sampleRate()));
    sound.channels.resize(std::size_t(audio.channelCount()));
    std::vector<float> block(std::size_t(4096 * audio.channelCount()));
    while (true) {
        const auto read = audio.read(block.data(), 4096);
        if (!read)
            return QString::fromStdString(read.error().describe());
        if (*read == 0)
            return sound;
        for (std::size_t c = 0; c < sound.channels.size(); ++c)
            for (std::int64_t i = 0; i < *read; ++i)
                sound.channels[c].push_back(block[std::size_t(i) * sound.channels.size() + c]);
    }
}

// The highest sample of each AAC frame, over all channels.
std::vector<float> framePeaks(const Sound& sound)
{
    std::vector<float> peaks(sound.frames(), 0.0f);
    for (const auto& samples : sound.channels)
        for (std::size_t i = 0; i < samples.size(); ++i)
            peaks[i / kFrame] = std::max(peaks[i / kFrame], std::fabs(samples[i]));
    return peaks;
}

// The sound turned down frame by frame: at each frame's edge by the lower of the two frames'
// gains, in a straight line in between, so no frame is louder than its own gain lets it be and
// the level never jumps.
Sound withGains(const Sound& sound, const std::vector<float>& gains)
{
    const auto edge = [&](std::size_t j) {
        const std::size_t last = gains.size() - 1;
        return std::min(gains[std::min(j == 0 ? 0 : j - 1, last)], gains[std::min(j, last)]);
    };
    Sound out{sound.rate, sound.channels};
    for (auto& samples : out.channels)
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::size_t j = i / kFrame;
            const float along = float(i % kFrame) / kFrame;
            samples[i] *= edge(j) + (edge(j + 1) - edge(j)) * along;
        }
    return out;
}

std::variant<RefittedSound, QString> encode(const Sound& sound, std::int64_t bitrate)
{
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (!aac)
        return QStringLiteral("no AAC encoder");
    RefittedSound encoded;
    encoded.encoder.reset(avcodec_alloc_context3(aac));
    AVCodecContext* a = encoded.encoder.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = sound.rate;
    av_channel_layout_default(&a->ch_layout, int(sound.channels.size()));
    a->bit_rate = bitrate;
    a->time_base = AVRational{1, sound.rate};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // for the MP4 it goes into
    if (const int e = avcodec_open2(a, aac, nullptr); e < 0)
        return ff::errorText(e);
    ff::Frame frame(av_frame_alloc());
    ff::Packet packet(av_packet_alloc());
    const auto drain = [&]() -> std::optional<QString> {
        while (true) {
            const int e = avcodec_receive_packet(a, packet.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return std::nullopt;
            if (e < 0)
                return ff::errorText(e);
            encoded.packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    for (std::size_t at = 0; at < sound.length(); at += std::size_t(a->frame_size)) {
        av_frame_unref(frame.get());
        frame->format = a->sample_fmt;
        frame->sample_rate = a->sample_rate;
        frame->nb_samples = int(std::min(std::size_t(a->frame_size), sound.length() - at));
        av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
        if (const int e = av_frame_get_buffer(frame.get(), 0); e < 0)
            return ff::errorText(e);
        for (std::size_t c = 0; c < sound.channels.size(); ++c)
            std::copy_n(sound.channels[c].data() + at, frame->nb_samples, reinterpret_cast<float*>(frame->data[c]));
        frame->pts = std::int64_t(at);
        if (const int e = avcodec_send_frame(a, frame.get()); e < 0)
            return ff::errorText(e);
        if (auto failure = drain())
            return *failure;
    }
    avcodec_send_frame(a, nullptr);
    if (auto failure = drain())
        return *failure;
    return encoded;
}

// What a player hears of `encoded`: the encoder's priming left out, as long as `length`.
std::variant<Sound, QString> decode(const RefittedSound& encoded, std::size_t length)
{
    const AVCodecContext* a = encoded.encoder.get();
    const AVCodec* codec = avcodec_find_decoder(a->codec_id);
    ff::Codec decoder(avcodec_alloc_context3(codec));
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    avcodec_parameters_from_context(parameters, a);
    avcodec_parameters_to_context(decoder.get(), parameters);
    avcodec_parameters_free(&parameters);
    if (const int e = avcodec_open2(decoder.get(), codec, nullptr); e < 0)
        return ff::errorText(e);
    Sound sound;
    sound.rate = a->sample_rate;
    sound.channels.resize(std::size_t(a->ch_layout.nb_channels));
    std::int64_t skip = a->initial_padding;
    ff::Frame frame(av_frame_alloc());
    const auto take = [&]() -> std::optional<QString> {
        while (true) {
            const int e = avcodec_receive_frame(decoder.get(), frame.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return std::nullopt;
            if (e < 0)
                return ff::errorText(e);
            if (frame->format != AV_SAMPLE_FMT_FLTP || std::size_t(frame->ch_layout.nb_channels) != sound.channels.size())
                return QStringLiteral("the decoder changed the sound's format");
            const std::int64_t from = std::min<std::int64_t>(skip, frame->nb_samples);
            skip -= from;
            for (std::size_t c = 0; c < sound.channels.size(); ++c) {
                const auto* samples = reinterpret_cast<const float*>(frame->extended_data[c]);
                sound.channels[c].insert(sound.channels[c].end(), samples + from, samples + frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };
    for (const ff::Packet& packet : encoded.packets) {
        if (const int e = avcodec_send_packet(decoder.get(), packet.get()); e < 0)
            return ff::errorText(e);
        if (auto failure = take())
            return *failure;
    }
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto failure = take())
        return *failure;
    for (auto& samples : sound.channels)
        samples.resize(length, 0.0f);
    return sound;
}

} // namespace

std::variant<SoundWithinFullScale, RefittedSound, QString>
fitSoundWithinFullScale(const QString& path, std::int64_t bitrate, const QString& source)
{
    auto decoded = decodeFile(path);
    if (auto* failure = std::get_if<QString>(&decoded))
        return *failure;
    std::vector<float> peaks = framePeaks(std::get<Sound>(decoded));
    if (std::get<Sound>(decoded).length() == 0 || *std::max_element(peaks.begin(), peaks.end()) <= 1.0f)
        return SoundWithinFullScale{};
    if (!source.isEmpty()) {
        auto original = decodeFile(source);
        if (auto* failure = std::get_if<QString>(&original))
            return *failure;
        if (std::get<Sound>(original).channels.size() != std::get<Sound>(decoded).channels.size())
            return QStringLiteral("the sound's source has another number of channels");
        const std::size_t length = std::get<Sound>(decoded).length();
        decoded = std::move(original);
        for (auto& samples : std::get<Sound>(decoded).channels)
            samples.resize(length, 0.0f);
    }
    const Sound& sound = std::get<Sound>(decoded);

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
        auto encoded = encode(withGains(sound, gains), bitrate);
        if (auto* failure = std::get_if<QString>(&encoded))
            return *failure;
        last = std::move(std::get<RefittedSound>(encoded));
        auto heard = decode(*last, sound.length());
        if (auto* failure = std::get_if<QString>(&heard))
            return *failure;
        peaks = framePeaks(std::get<Sound>(heard));
        if (*std::max_element(peaks.begin(), peaks.end()) <= kRefittedSoundPeak)
            break;
    }
    return std::move(*last);
}

} // namespace sorv
