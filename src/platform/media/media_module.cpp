/*
 * Looks up functions by name, first among those already in the process if `linkedFirst_` is set,
 * then in the library that load() opens. symbol() wraps find() and, after the first entry found,
 * passes the log sink to the module. Loading and log routing each run under their own once flag,
 * so a failed load is not tried again and later lookups report the stored reason.
 */
#include "platform/media/media_module.h"

#include "platform/base/event_log.h"
#include "platform/media/ffmpeg_log_lines.h"
#include "platform/media/program_folder.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace sorv {

MediaModule::MediaModule(QString path, bool linkedFirst) : MediaModule(std::move(path), linkedFirst, {})
{}

MediaModule::MediaModule(QString path, bool linkedFirst, QString refusal)
    : path_(std::move(path)), linkedFirst_(linkedFirst), refusal_(std::move(refusal))
{}

MediaModule::~MediaModule()
{
    // Code of the module may still run on threads it started (an encoder finishing), so it stays.
}

const MediaModule& MediaModule::process()
{
    // The class can't be copied or moved; each return builds the object directly in the static.
    static const MediaModule module = [] {
        const ProgramFolder& folder = programFolder();
        if (folder.path.empty())
            return MediaModule(QString(), true,
                               QStringLiteral("the media module was not loaded: %1")
                                   .arg(QString::fromLocal8Bit(folder.error.c_str())));
        return MediaModule(QFile::decodeName(folder.path.c_str()) + '/' + kFileName, true, {});
    }();
    return module;
}

void MediaModule::load() const
{
    if (!refusal_.isEmpty()) {
        failure_ = refusal_;
    } else if (!path_.startsWith('/')) {
        // A relative path would be looked up from the working folder, whatever that holds.
        failure_ = QStringLiteral("the media module was not loaded: its path \"%1\" is not absolute").arg(path_);
    } else {
        // RTLD_LOCAL: the module's own copies of the app's helpers never stand in for the app's.
        handle_ = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle_)
            return;
        failure_ = QStringLiteral("the media module could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        // Tells an absent file from one that exists but would not load, for instance because a
        // library it needs is missing.
        missing_ = !QFileInfo::exists(path_);
    }
    perfLog("media.module.fail",
            "path=" + (path_.isEmpty() ? std::string("(none)") : path_.toStdString()) +
                " reason=" + failure_.toStdString());
    // Stays last: a thread that reads true here goes on to read `failure_` and `missing_` without
    // a lock.
    failed_.store(true, std::memory_order_release);
}

std::optional<MediaModule::LoadFailure> MediaModule::loadFailure() const
{
    if (!failed_.load(std::memory_order_acquire))
        return std::nullopt;
    return LoadFailure{path_, failure_, missing_};
}

namespace {

void logFFmpegLine(const char* line)
{
    perfLog("ffmpeg.said", line);
}

} // namespace

void* MediaModule::symbol(const char* name, QString* error) const
{
    void* found = find(name, error);
    if (found)
        std::call_once(logRouted_, [this] {
            // Calls find(), not symbol(), which would enter `logRouted_` again from inside its own
            // call and hang. A module without this entry still works; its messages are just not
            // routed.
            if (auto* route = reinterpret_cast<RouteFFmpegLogEntry*>(find(kRouteFFmpegLogEntry, nullptr)))
                route(&logFFmpegLine);
        });
    return found;
}

void* MediaModule::find(const char* name, QString* error) const
{
    if (linkedFirst_) {
        if (void* linked = dlsym(RTLD_DEFAULT, name))
            return linked;
    }
    // Threads that arrive during the load wait here, so `handle_` and `failure_` are settled when
    // read below.
    std::call_once(loaded_, [this] { load(); });
    if (!handle_) {
        if (error)
            *error = failure_;
        return nullptr;
    }
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found && error)
        *error = QStringLiteral("the media module %1 has no entry %2").arg(path_, QString::fromLatin1(name));
    return found;
}

} // namespace sorv
