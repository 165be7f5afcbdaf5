/*
 * Cuts a rectangle out of a recorded video and writes it as a new H.264 file at a steady frame
 * rate, with the sound copied or replaced by a re-encoded version. cropVideo picks a fresh output
 * name and runs one Crop, whose run() settles the rectangle, rate and sound before it opens the
 * codecs, since the output's header depends on all three. Packets then go one by one from the
 * demuxer through decoder, cropping and encoder to the muxer. Pictures are placed by slot number,
 * and the last slot sent is the state that decides whether a picture is dropped, sent or repeated.
 */
#include "video/ffmpeg_video_cropper.h"

#include "platform/files/json_coding.h"
#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"
#include "video/sound_within_full_scale.h"
#include "video/video_crop_geometry.h"

#include <QFile>
#include <QUuid>

#include <chrono>
#include <cmath>

extern "C" {
#include <libavutil/opt.h>
}

namespace sorv {

namespace {

// The state of one crop, good for a single run(): the slot counter and the position in the
// re-encoded sound move forward and are not reset.
class Crop {
public:
    Crop(const std::function<void(double)>& progress) : progress_(progress) {}

    VideoCropOutcome run(const QString& rawPath, const VideoCropRequest& request, const QString& outputPath)
    {
        QString error;
        input_ = ff::openInput(rawPath, &error);
        if (!input_)
            return fail({CaptureError::Kind::recorder, error});
        const int videoIndex = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0)
            return fail(CaptureError::exportFailed(QStringLiteral("no video track")));
        in_ = input_->streams[videoIndex];
        // Negative when the recording has no sound, which is why later steps test for >= 0 and
        // then leave the output without an audio stream.
        audioIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);

        // The rectangle is worked out against the size the container states; decoded pictures are
        // checked against it again in encodeDecoded.
        const auto rect = videoCropRect(request, in_->codecpar->width, in_->codecpar->height);
        if (const auto* refused = std::get_if<CaptureError>(&rect))
            return fail(*refused);
        crop_ = std::get<VideoCropRect>(rect);
        // The average rate is preferred and r_frame_rate stands in when it is unknown. A zero
        // denominator would make the division meaningless, so 0 is passed on instead.
        AVRational nominal = in_->avg_frame_rate.num > 0 ? in_->avg_frame_rate : in_->r_frame_rate;
        fps_ = videoCropFrameRate(nominal.den > 0 ? float(av_q2d(nominal)) : 0.0f);
        duration_ = input_->duration > 0 ? double(input_->duration) / AV_TIME_BASE : 0.0;
        // The picture track may be shorter than the whole file, so its own duration comes first;
        // the file's is used when the stream states none.
        videoEnd_ = in_->duration > 0 ? double(in_->duration) * av_q2d(in_->time_base) : duration_;

        if (audioIndex_ >= 0) {
            // Three outcomes: an error text ends the crop, a RefittedSound replaces the
            // recording's sound, and otherwise refitted_ stays empty and the packets are copied.
            // This has to come before openCodecs, which describes the audio stream from whichever
            // was chosen.
            auto sound = fitSoundWithinFullScale(rawPath, input_->streams[audioIndex_]->codecpar->bit_rate);
            if (auto* failure = std::get_if<QString>(&sound))
                return fail(CaptureError::exportFailed(*failure));
            if (auto* refitted = std::get_if<RefittedSound>(&sound))
                refitted_ = std::move(*refitted);
        }
        if (auto failure = openCodecs(outputPath))
            return fail(CaptureError::exportFailed(*failure));
        if (auto failure = copyAll())
            return fail(CaptureError::exportFailed(*failure));
        return {outputPath, std::nullopt};
    }

private:
    static VideoCropOutcome fail(CaptureError error) { return {std::nullopt, std::move(error)}; }

    // Opens the decoder, the output and the encoder, then writes the header. The streams have to
    // be complete by then, as the header describes them.
    std::optional<QString> openCodecs(const QString& outputPath)
    {
        const AVCodec* decoderCodec = avcodec_find_decoder(in_->codecpar->codec_id);
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!decoderCodec || !h264)
            return QStringLiteral("couldn't create export session");
        decoder_.reset(avcodec_alloc_context3(decoderCodec));
        avcodec_parameters_to_context(decoder_.get(), in_->codecpar);
        decoder_->pkt_timebase = in_->time_base;
        if (const int e = avcodec_open2(decoder_.get(), decoderCodec, nullptr); e < 0)
            return ff::errorText(e);

        QString error;
        output_ = ff::openOutput(outputPath, &error);
        if (!output_)
            return error;
        encoder_.reset(avcodec_alloc_context3(h264));
        AVCodecContext* v = encoder_.get();
        v->width = crop_.width;
        v->height = crop_.height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        // With this time base a picture's pts is simply its slot number: at 30 fps, slot 45 is
        // shown at 1.5 s.
        v->time_base = AVRational{1, fps_}; // each picture lasts 1/fps
        v->framerate = AVRational{fps_, 1};
        v->gop_size = fps_;
        v->max_b_frames = 0;
        // Such containers keep the codec's parameter sets in the header instead of in the stream.
        // The flag has an effect only if set before avcodec_open2, and the stream's parameters are
        // taken after it because opening fills them in.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(v->priv_data, "preset", "veryfast", 0);
        av_opt_set(v->priv_data, "crf", "20", 0);
        if (const int e = avcodec_open2(v, h264, nullptr); e < 0)
            return ff::errorText(e);
        outVideo_ = avformat_new_stream(output_.get(), nullptr);
        avcodec_parameters_from_context(outVideo_->codecpar, v);
        outVideo_->time_base = v->time_base;
        outVideo_->avg_frame_rate = v->framerate;
        if (audioIndex_ >= 0) {
            // The sound is copied, unless it had to be encoded again to stay within full scale.
            outAudio_ = avformat_new_stream(output_.get(), nullptr);
            if (refitted_) {
                avcodec_parameters_from_context(outAudio_->codecpar, refitted_->encoder.get());
                outAudio_->time_base = refitted_->encoder->time_base;
            } else {
                avcodec_parameters_copy(outAudio_->codecpar, input_->streams[audioIndex_]->codecpar);
                // The tag belongs to the input's container; zero lets the muxer choose one that
                // fits the output.
                outAudio_->codecpar->codec_tag = 0;
                outAudio_->time_base = input_->streams[audioIndex_]->time_base;
            }
        }
        // The muxer may change the streams' time bases here, so packets are later rescaled to
        // outAudio_->time_base as it stands then, not to the value set above.
        if (const int e = avformat_write_header(output_.get(), nullptr); e < 0)
            return ff::errorText(e);
        return std::nullopt;
    }

    std::optional<QString> drainEncoder()
    {
        return ff::writeReadyPackets(encoder_.get(), packet_.get(), outVideo_, output_.get());
    }

    // Takes every picture the decoder has ready. EAGAIN means it wants another packet and EOF that
    // it is fully flushed; both are a normal end of the loop.
    std::optional<QString> encodeDecoded()
    {
        while (true) {
            const int e = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
                return std::nullopt;
            if (e < 0)
                return ff::errorText(e);
            const std::int64_t ts = frame_->best_effort_timestamp;
            // A picture without a timestamp counts as time 0, so it is used only if nothing has
            // been sent yet.
            const double seconds = ts == AV_NOPTS_VALUE ? 0.0 : double(ts) * av_q2d(in_->time_base);
            report(seconds);
            // Moved so the rectangle's corner lands at the origin; the rest is cut off.
            frame_->crop_left = std::size_t(crop_.x);
            frame_->crop_top = std::size_t(crop_.y);
            // For a 1920 wide picture with x = 100 and width = 640, 1180 columns go on the right.
            // The max keeps a negative difference from wrapping to a huge unsigned value before
            // the size test below skips such a picture.
            frame_->crop_right = std::size_t(std::max(0, frame_->width - crop_.x - crop_.width));
            frame_->crop_bottom = std::size_t(std::max(0, frame_->height - crop_.y - crop_.height));
            if (frame_->width < crop_.x + crop_.width || frame_->height < crop_.y + crop_.height) {
                av_frame_unref(frame_.get());
                continue; // a picture smaller than the recording's own size: not cut from
            }
            // Cropping moves the data pointers and shrinks the size without copying pixels.
            // Without the unaligned flag the left edge could be rounded to suit alignment, and the
            // cut would start at the wrong column.
            if (const int c = av_frame_apply_cropping(frame_.get(), AV_FRAME_CROP_UNALIGNED); c < 0)
                return ff::errorText(c);
            // A steady rate: each picture lasts 1/fps. A picture that falls on a slot already
            // taken is dropped; slots the recording skipped repeat the picture before them.
            const std::int64_t slot = std::llround(seconds * fps_);
            // At 30 fps a picture at 0.11 s gives 3.3, so slot 3; if lastPts_ is already 3 it is
            // dropped. One at 0.2 s gets slot 6, and slots 4 and 5 are filled first.
            if (slot <= lastPts_) {
                av_frame_unref(frame_.get());
                continue;
            }
            // Has to run before previous_ is replaced, as the gap is filled with the older
            // picture.
            if (auto failure = repeatPrevious(slot))
                return failure;
            // The clone shares the pixel buffers by reference, so it stays valid when frame_ is
            // reused for the next picture.
            previous_.reset(av_frame_clone(frame_.get()));
            av_frame_unref(frame_.get());
            if (!previous_)
                return QStringLiteral("out of memory");
            if (auto failure = send(slot))
                return failure;
        }
    }

    // Sends the previous picture again for every slot before `slot` that has none.
    std::optional<QString> repeatPrevious(std::int64_t slot)
    {
        // Before the first picture there is nothing to repeat, so slots ahead of it stay empty.
        if (!previous_)
            return std::nullopt;
        // The end is exclusive. For a recording that ends at 10 s at 30 fps, copyAll passes 300
        // and the last slot filled is 299, which lasts until exactly 10 s.
        for (std::int64_t k = lastPts_ + 1; k < slot; ++k) {
            if (auto failure = send(k))
                return failure;
        }
        return std::nullopt;
    }

    std::optional<QString> send(std::int64_t slot)
    {
        previous_->pts = slot;
        // The decoded picture still carries the type it had in the recording, which the encoder
        // would take as a request; NONE leaves the choice to it.
        previous_->pict_type = AV_PICTURE_TYPE_NONE;
        lastPts_ = slot;
        if (const int e = avcodec_send_frame(encoder_.get(), previous_.get()); e < 0)
            return ff::errorText(e);
        // Emptying the encoder after each picture keeps it able to accept the next one.
        return drainEncoder();
    }

    std::optional<QString> copyAll()
    {
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        ff::Packet in(av_packet_alloc());
        while (av_read_frame(input_.get(), in.get()) >= 0) {
            std::optional<QString> failure;
            if (in->stream_index == in_->index) {
                // A damaged packet is passed over and the crop goes on; other decoder errors end
                // it.
                if (const int e = avcodec_send_packet(decoder_.get(), in.get()); e < 0 && e != AVERROR_INVALIDDATA)
                    failure = ff::errorText(e);
                else
                    failure = encodeDecoded();
            } else if (outAudio_ && refitted_ && in->stream_index == audioIndex_) {
                // The recording's own sound packet is not written here; its time just tells how
                // far the replacement may advance.
                failure = writeRefittedSound(in->pts, input_->streams[audioIndex_]->time_base);
            } else if (outAudio_ && in->stream_index == audioIndex_) {
                av_packet_rescale_ts(in.get(), input_->streams[audioIndex_]->time_base, outAudio_->time_base);
                in->stream_index = outAudio_->index;
                // The byte position refers to the input file and means nothing in the output.
                in->pos = -1;
                // The muxer takes over the packet's reference and leaves it blank, so the unref
                // below has nothing left to free in this case.
                if (const int w = av_interleaved_write_frame(output_.get(), in.get()); w < 0)
                    failure = ff::errorText(w);
            }
            av_packet_unref(in.get());
            if (failure)
                return failure;
        }
        // The null packet starts the flush: the decoder hands out the pictures it still holds,
        // then reports EOF.
        avcodec_send_packet(decoder_.get(), nullptr);
        if (auto failure = encodeDecoded())
            return failure;
        if (refitted_) {
            if (auto failure = writeRefittedSound(AV_NOPTS_VALUE, outAudio_->time_base))
                return failure;
        }
        // The last picture lasts until the recording ends.
        if (auto failure = repeatPrevious(std::llround(videoEnd_ * fps_)))
            return failure;
        // Ends the encoder's input. It accepts no pictures after this, so the repeats above must
        // come first.
        avcodec_send_frame(encoder_.get(), nullptr);
        if (auto failure = drainEncoder())
            return failure;
        if (lastPts_ < 0)
            return QStringLiteral("no picture in the recording");
        if (const int e = av_write_trailer(output_.get()); e < 0)
            return ff::errorText(e);
        // Closed explicitly so that an error in writing the last buffered bytes is reported as a
        // failure.
        if (const int e = avio_closep(&output_->pb); e < 0)
            return ff::errorText(e);
        // Sent directly, since report() may suppress a call that follows another too soon, and
        // only once the file is complete.
        if (progress_)
            progress_(1.0);
        return std::nullopt;
    }

    // Writes the sound encoded again up to `until` (in `timeBase`), where the recording's own
    // sound has come to, so the two streams stay interleaved; everything left at the end.
    std::optional<QString> writeRefittedSound(std::int64_t until, AVRational timeBase)
    {
        const AVRational from = refitted_->encoder->time_base;
        for (; nextRefitted_ < refitted_->packets.size(); ++nextRefitted_) {
            AVPacket* packet = refitted_->packets[nextRefitted_].get();
            // Compares across the two time bases. The first packet later than `until` stays in the
            // encoder's time base and is where the next call resumes; AV_NOPTS_VALUE lifts the
            // limit.
            if (until != AV_NOPTS_VALUE && av_compare_ts(packet->pts, from, until, timeBase) > 0)
                break;
            av_packet_rescale_ts(packet, from, outAudio_->time_base);
            packet->stream_index = outAudio_->index;
            if (const int w = av_interleaved_write_frame(output_.get(), packet); w < 0)
                return ff::errorText(w);
        }
        return std::nullopt;
    }

    // Passes progress on at most once every 100 ms, and not at all when the duration is unknown.
    void report(double seconds)
    {
        if (!progress_ || duration_ <= 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport_ < std::chrono::milliseconds(100))
            return;
        lastReport_ = now;
        progress_(std::clamp(seconds / duration_, 0.0, 1.0));
    }

    // A reference, so the caller's function must outlive the Crop.
    const std::function<void(double)>& progress_;
    ff::Input input_;
    ff::Output output_;
    ff::Codec decoder_;
    ff::Codec encoder_;
    ff::Packet packet_;
    ff::Frame frame_;
    ff::Frame previous_;
    double videoEnd_ = 0;
    AVStream* in_ = nullptr;
    AVStream* outVideo_ = nullptr;
    AVStream* outAudio_ = nullptr;
    int audioIndex_ = -1;
    std::optional<RefittedSound> refitted_;
    std::size_t nextRefitted_ = 0;
    VideoCropRect crop_;
    int fps_ = 30;
    double duration_ = 0;
    // The last slot sent to the encoder; -1 leaves slot 0 free for the first picture, and a value
    // still negative at the end means none was usable.
    std::int64_t lastPts_ = -1;
    std::chrono::steady_clock::time_point lastReport_{};
};

} // namespace

// Runs to the end on the calling thread, and calls `progress` from there.
VideoCropOutcome cropVideo(const QString& rawPath, const VideoCropRequest& request, const QString& outputFolder,
                           const std::function<void(double)>& progress)
{
    const QString output = outputFolder + QStringLiteral("/sorv-video-") + uuidText(QUuid::createUuid()) + ".mp4";
    VideoCropOutcome outcome;
    {
        Crop crop(progress);
        outcome = crop.run(rawPath, request, output);
    }
    // Once the crop has closed it: what a failure (a full disk, the encoder's refusal) left of
    // the output is of no use.
    if (outcome.error)
        QFile::remove(output);
    return outcome;
}

} // namespace sorv

SORV_MEDIA_ENTRY sorv::VideoCropOutcome sorv_media_crop_video(const QString& rawPath, const sorv::VideoCropRequest& request,
                                                             const QString& outputFolder,
                                                             const std::function<void(double)>& progress)
{
    return sorv::cropVideo(rawPath, request, outputFolder, progress);
}
