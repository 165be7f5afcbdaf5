/*
 * Makes the files of a post and hands them to the poster. start waits briefly and asks for the
 * sketch's audio, withAudio draws the still and sends the encoding to a worker, and encoded
 * uploads the result or reports the failure. Each route closes through end, which emits finished
 * once. The render owns its folder until handedOff_ is set; from then on the files belong to the
 * upload. Callbacks hold a QPointer, as the render may be destroyed while they wait.
 */
#include "screens/share/post_media_render.h"

#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/media/media_module.h"
#include "screens/share/m4a_export.h"
#include "screens/share/post_still.h"
#include "screens/share/sketch_audio_share.h"
#include "session/recording_session.h"
#include "social/qx_social_jpeg.h"
#include "social/social_poster.h"

#include <QDir>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace sorv {
namespace {

constexpr std::chrono::milliseconds kSettle{200};
constexpr std::int64_t kPreviewBytes = 950'000;

struct Encoded {
    std::optional<QString> failure;
    std::optional<QString> preview;
};

// Runs on the worker, so it works on copies of its arguments and touches no member of the render.
Encoded encode(const QString& folder, const QString& wav, const QString& audio, const QImage& still)
{
    std::error_code error;
    // The folder has to exist first, since opening the audio file for writing doesn't create it.
    std::filesystem::create_directories(QDir(folder).filesystemAbsolutePath(), error);
    if (error)
        return {QString::fromStdString(error.message()), std::nullopt};
    QString missing;
    auto* exportM4A = MediaModule::process().entry<ExportM4AEntry>(kExportM4AEntry, &missing);
    if (!exportM4A)
        return {missing, std::nullopt};
    if (auto failure = exportM4A(wav, audio, kPostBlobLimitBytes))
        return {failure, std::nullopt};
    if (still.isNull())
        return {};
    // A preview that could not be made is not a failure: the first field stays empty and the post
    // goes out without it.
    return {std::nullopt,
            QXSocial::fitJPEG(still, QDir(folder).filePath(QStringLiteral("preview.jpg")), kPreviewBytes)};
}

} // namespace

PostMediaRender::PostMediaRender(RecordingSession& session, SketchAudioShare& audio, SocialPoster& poster,
                                 SorvTweaks& tweaks, ShareServices services, QString folder, QString caption,
                                 QObject* parent)
    : QObject(parent), session_(session), audio_(audio), poster_(poster), tweaks_(tweaks),
      services_(services.completed()), folder_(std::move(folder)), caption_(std::move(caption)),
      id_(session.sketch().id)
{}

PostMediaRender::~PostMediaRender()
{
    // Covers a render destroyed before end ran. After the handover the folder must stay, as the
    // upload reads from it.
    if (!handedOff_)
        QDir(folder_).removeRecursively();
}

void PostMediaRender::start()
{
    services_.after(kSettle, [self = QPointer<PostMediaRender>(this)] {
        if (!self)
            return;
        // A cancel during the delay ends here, before any audio is prepared.
        if (self->cancelled_) {
            self->end();
            return;
        }
        self->audio_.prepare([self](std::optional<QString> wav) {
            if (self)
                self->withAudio(std::move(wav));
        });
    });
}

void PostMediaRender::cancel()
{
    // Only sets a flag. The running step is not interrupted; the next checkpoint sees the flag and
    // ends the render, and once the upload has been handed over it has no effect.
    cancelled_ = true;
}

void PostMediaRender::withAudio(std::optional<QString> wav)
{
    if (!wav) {
        emit released();
        poster_.fail(QString::fromLatin1(kNoAudio), id_);
        end();
        return;
    }
    if (cancelled_) {
        end();
        return;
    }
    const SorvRecording& sketch = session_.sketch();
    const SorvVibe vibe = tweaks_.vibe();
    const Rgba color = session_.look().pickedColor().value_or(sketch.displayColor(Palette::of(vibe).waveformPalette));
    // Drawn here, before the offload, because it reads the session. It is kept as a member since
    // encoded needs its size later.
    still_ = renderPostStill(sketch.layerSnapshots, session_.timeline().frames(), color, vibe);
    audioPath_ = QDir(folder_).filePath(postAudioFileName(sketch.displayName()));

    // Shared by the worker, which fills it, and the completion, which reads it, so it outlives the
    // render if need be.
    auto result = std::make_shared<Encoded>();
    services_.offload([result, folder = folder_, wav = *wav, audio = audioPath_,
                       still = still_] { *result = encode(folder, wav, audio, still); },
                      [self = QPointer<PostMediaRender>(this), result, folder = folder_] {
                          if (!self) {
                              // The screen went while the worker wrote: nobody will post these files.
                              QDir(folder).removeRecursively();
                              return;
                          }
                          self->encoded(result->failure, result->preview.has_value());
                      });
}

void PostMediaRender::encoded(const std::optional<QString>& failure, bool hasPreview)
{
    // Checked before the failure, so a cancelled render doesn't report an error nobody is waiting
    // for.
    if (cancelled_) {
        end();
        return;
    }
    if (failure) {
        fail(*failure);
        return;
    }
    QXSocial::Drop drop;
    drop.kind = QXSocial::Kind::audio;
    drop.app = QStringLiteral("sorv");
    drop.text = caption_;
    drop.media = audioPath_;
    // Seconds to whole milliseconds, with the rest cut off: 12.3456 s becomes 12345.
    drop.durationMs = std::int64_t(session_.sketch().duration() * 1000.0);
    if (!still_.isNull()) {
        drop.aspect = QSizeF(still_.size());
        if (hasPreview)
            drop.preview = QDir(folder_).filePath(QStringLiteral("preview.jpg"));
    }
    emit released();
    // Set before upload and end, or end would delete the files that the upload needs.
    handedOff_ = true;
    poster_.upload(drop, folder_, id_, caption_,
                   [mark = services_.markTraining] { mark(QStringLiteral("first-drop")); });
    end();
}

void PostMediaRender::fail(const QString& message)
{
    emit released();
    poster_.fail(message, id_);
    end();
}

void PostMediaRender::end()
{
    // A second call does nothing, so finished is emitted once at most.
    if (ended_)
        return;
    ended_ = true;
    if (!handedOff_)
        QDir(folder_).removeRecursively();
    // Emitted last, and the callers touch no member after end returns; keep it so, as a receiver
    // may drop the render.
    emit finished();
}

} // namespace sorv
