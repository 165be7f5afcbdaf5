/*
 * Gets the open sketch's audio to a share sheet, a post or the sibling app as a chain of
 * callbacks. Both prepare and sendToVindle go through afterSaves first, then pick the loop region
 * or the stored WAV, copy the frames on the calling thread and leave the file work to the offload.
 * Worker and completion share their results through shared pointers, which the completion reads
 * only after the work has ended. A failure along the way mostly leads to a fallback: a loop that
 * cannot be written becomes the whole sketch, and a failed hand-off becomes the share sheet or the
 * install prompt.
 */
#include "screens/share/sketch_audio_share.h"

#include "kit/qx_share_sheet_model.h"
#include "platform/base/folders.h"
#include "screens/share/url_launcher.h"
#include "session/recording_session.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace sorv {

// The session and the store are kept by reference, so both must outlive this object.
SketchAudioShare::SketchAudioShare(RecordingSession& session, SorvStore& store, ShareServices services, QObject* parent)
    : QObject(parent), session_(session), store_(store), services_(services.completed())
{}

// The completion may use a bare `this`, because it runs only while the object still exists. The
// work has no such check, so it must capture values or shared pointers and never `this`.
void SketchAudioShare::guarded(std::function<void()> work, std::function<void()> done)
{
    services_.offload(std::move(work), [self = QPointer<SketchAudioShare>(this), done = std::move(done)] {
        if (self)
            done();
    });
}

void SketchAudioShare::afterSaves(std::function<void()> next)
{
    // The commit comes before whenSaved, so that the wait can cover the take that was still
    // running.
    if (session_.take().isOverdubbing())
        session_.take().commitTake();
    store_.takeSaver().whenSaved(session_.sketch().id,
                                 [self = QPointer<SketchAudioShare>(this), next = std::move(next)] {
                                     if (self)
                                         next();
                                 });
}

void SketchAudioShare::ensureStoredWav(std::function<void(QString wav)> next)
{
    const QString wav = store_.wavPath(session_.sketch());
    const std::shared_ptr<SorvTape> tape = session_.tape();
    // With the file present, or no tape to write it from, `next` runs before this call returns;
    // otherwise it runs after the offload. Callers must cope with both orders.
    if (QFileInfo::exists(wav) || !tape) {
        next(wav);
        return;
    }
    // The optional is empty when the frames could not be allocated. Nothing is written then, yet
    // `next` still gets the path, so callers test that the file exists.
    auto copy = std::make_shared<std::optional<TapeCopy>>(copyTapeFrames(*tape, std::nullopt));
    guarded(
        [copy, wav] {
            if (*copy)
                (void)writeCopy(**copy, wav);
        },
        [wav, next = std::move(next)] { next(wav); });
}

void SketchAudioShare::prepare(std::function<void(std::optional<QString> file)> done)
{
    afterSaves([this, done = std::move(done)]() mutable {
        const std::shared_ptr<SorvTape> tape = session_.tape();
        // Holds its own copy of `done`, since it may run at once for lack of a region or later,
        // after a failed loop write.
        const auto whole = [this, done] {
            ensureStoredWav([done](const QString& wav) {
                done(QFileInfo::exists(wav) ? std::optional<QString>(wav) : std::nullopt);
            });
        };
        const auto region = tape ? exportRegion(session_.loop().loopActive(), session_.loop().loopStart(),
                                                session_.loop().loopEnd(), tape->sampleRate(), tape->writeEnd())
                                 : std::nullopt;
        if (!region) {
            whole();
            return;
        }
        auto copy = std::make_shared<std::optional<TapeCopy>>(copyTapeFrames(*tape, region));
        const QString path = QDir(services_.temporaryFolder).filePath(loopFileName(session_.sketch().displayName()));
        auto written = std::make_shared<bool>(false);
        // An empty copy ends the test before it is dereferenced and leaves the flag false, so a
        // failed allocation and a failed write both end in the whole sketch below.
        guarded([copy, path, written] { *written = *copy && writeCopy(**copy, path); },
                [this, written, path, region, done, whole] {
                    if (!*written) {
                        whole();
                        return;
                    }
                    services_.log("share.region",
                                  QStringLiteral("%1..%2").arg(region->first).arg(region->second).toStdString());
                    done(path);
                });
    });
}

void SketchAudioShare::handOut(const QString& file, std::function<void(std::optional<QString> file)> done)
{
    const QDir folder(services_.temporaryFolder);
    // The paths are compared as text, without resolving links. prepare writes its loop file into
    // this same folder, so that file passes straight through.
    if (QFileInfo(file).absolutePath() == folder.absolutePath()) {
        done(file);
        return;
    }
    const QString copy = folder.filePath(sketchWavFileName(session_.sketch().displayName()));
    auto failure = std::make_shared<QString>();
    // The work's result is an error text, and an empty one means the copy succeeded.
    guarded([file, copy, failure] { *failure = copyFileWhole(file, copy); },
            [this, copy, failure, done = std::move(done)] {
                if (!failure->isEmpty()) {
                    services_.log("share.copy.fail", failure->toStdString());
                    done(std::nullopt);
                    return;
                }
                done(copy);
            });
}

bool SketchAudioShare::vindleInstalled() const
{
    return services_.launcher->canOpen(vindleProbeUrl());
}

void SketchAudioShare::sendToVindle(HandOffFallbacks fallbacks)
{
    services_.softImpact();
    afterSaves([this, fallbacks = std::move(fallbacks)]() mutable {
        ensureStoredWav([this, fallbacks = std::move(fallbacks)](const QString& wav) {
            // ensureStoredWav reports a path even when it could not write the file. Without one
            // there is nothing to hand over, so the hand-off ends here and neither fallback runs.
            if (!QFileInfo::exists(wav)) {
                services_.log(
                    "vindle.export.wav.missing",
                    ("id=" + session_.sketch().id.toString(QUuid::WithoutBraces).toUpper().left(8)).toStdString());
                return;
            }
            const QString name = session_.sketch().displayName();
            std::optional<TapeCopy> copy;
            if (const std::shared_ptr<SorvTape> tape = session_.tape()) {
                copy = copyTapeFrames(*tape,
                                      exportRegion(session_.loop().loopActive(), session_.loop().loopStart(),
                                                   session_.loop().loopEnd(), tape->sampleRate(), tape->writeEnd()));
                // An empty copy tells writeInbox to use the stored WAV, which is meant for a
                // sketch without a tape. A failed allocation must not pass for that case, so it
                // goes to the fallbacks instead.
                if (!copy) {
                    services_.log("vindle.export.inbox.fail", "out of memory");
                    openInVindle(std::nullopt, wav, fallbacks, QStringLiteral("out of memory"));
                    return;
                }
            }
            auto shared = std::make_shared<std::optional<TapeCopy>>(std::move(copy));
            auto result = std::make_shared<std::optional<QString>>();
            auto why = std::make_shared<QString>();
            // The container lookup and the log are copied out so that the work does not reach
            // through `this`. Both are called from the work, so they must bear being run off the
            // main thread.
            const auto container = services_.vindleContainer;
            const ShareLog log = services_.log;
            guarded(
                [shared, result, why, container, log, name, wav] {
                    const QString group = container();
                    // Returning here leaves `result` empty and `why` filled, which sends
                    // openInVindle to its fallbacks with a reason to show.
                    if (group.isEmpty()) {
                        log("vindle.export.group.missing", Folders::groupFolderName(AppGroup::vindle).toStdString());
                        *why = QStringLiteral("its folder is missing");
                        return;
                    }
                    *result =
                        writeInbox(QDir(group).filePath(QStringLiteral("inbox")), name, *shared, wav, log, why.get());
                },
                [this, result, why, wav, fallbacks] { openInVindle(*result, wav, fallbacks, *why); });
        });
    });
}

void SketchAudioShare::openInVindle(const std::optional<QString>& fileName, const QString& storedWav,
                                    const HandOffFallbacks& fallbacks, const QString& why)
{
    if (fileName) {
        const QUrl url = vindleHandOffUrl(*fileName);
        if (url.isValid() && services_.launcher->canOpen(url)) {
            services_.log("vindle.export.open", fileName->toStdString());
            services_.launcher->open(url);
            services_.markTraining(QStringLiteral("to-vindle"));
            return;
        }
    }
    // The bare URL is asked about separately, to tell an installed app that did not get the file
    // from one that is not there at all.
    if (services_.launcher->canOpen(vindleProbeUrl())) {
        services_.log("vindle.export.fallback.share", "");
        // A write failure's own text wins. A file name without such a text means the inbox file
        // was written but its URL was refused.
        if (fallbacks.share)
            fallbacks.share(storedWav, !why.isEmpty() ? why
                                       : fileName      ? QStringLiteral("it could not be opened")
                                                       : QString());
    } else {
        services_.log("vindle.export.notInstalled", "");
        if (fallbacks.installPrompt)
            fallbacks.installPrompt();
    }
}

} // namespace sorv
