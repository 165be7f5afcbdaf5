#pragma once

// The media module: the code that reads and writes media through FFmpeg (audio files libsndfile
// does not know, the M4A of a post, the screen video, its crop and its repair), built as a shared
// library of its own and loaded on first use, so a launch does not load FFmpeg and its codec
// libraries before it can show a screen and record. The app finds it beside its own program
// ("libsorv-media.so", in the folder the program was started from, platform/media/program_folder.h);
// a program that links it (a test that calls its functions) uses that copy. Only an absolute path
// is ever opened.
//
// Each area declares the entries it calls (a name and a function type) beside the function the
// module exports under that name, and reaches them through entry<>(). A missing module fails
// only the feature that needed it, with the reason as its error text; the first failure is
// logged as "media.module.fail" with the module's path and the reason.
//
// The first entry found also routes FFmpeg's own messages into the event log, as "ffmpeg.said"
// lines (ffmpeg_log_lines.h).
//
// Threads: any. The first lookup loads the module, once; the module stays loaded for the
// process's life.

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace sorv {

class MediaModule {
public:
    static constexpr const char* kFileName = "libsorv-media.so";

    // The module at `path`, loaded at the first lookup. With `linkedFirst`, entries already in
    // the process (a program that links the module) are used and the file is not opened. A path
    // that is not absolute is never opened: its lookups fail and say so.
    explicit MediaModule(QString path, bool linkedFirst = false);
    ~MediaModule();
    MediaModule(const MediaModule&) = delete;
    MediaModule& operator=(const MediaModule&) = delete;

    // The process's module: linked in, or beside the running program (none when the program's
    // folder could not be resolved; its lookups then say why).
    static const MediaModule& process();

    // Why the module could not be loaded, once a lookup tried it and failed.
    struct LoadFailure {
        QString path;
        QString reason;
        bool missing = false; // no file at `path`
    };
    std::optional<LoadFailure> loadFailure() const;

    // The entry `name`, a function of type F; null when the module or the entry can't be found
    // (`error` says which and why).
    template <class F>
    F* entry(const char* name, QString* error = nullptr) const
    {
        return reinterpret_cast<F*>(symbol(name, error));
    }

private:
    // With a `refusal`, the module is never opened and lookups fail with it as the reason.
    MediaModule(QString path, bool linkedFirst, QString refusal);
    void* symbol(const char* name, QString* error) const;
    void* find(const char* name, QString* error) const;
    void load() const;

    const QString path_;
    const bool linkedFirst_;
    const QString refusal_;
    mutable std::once_flag loaded_;
    mutable std::once_flag logRouted_;
    mutable void* handle_ = nullptr;
    // Written once inside `loaded_`; `failed_` publishes them to threads that did not load.
    mutable QString failure_;
    mutable bool missing_ = false;
    mutable std::atomic<bool> failed_ = false;
};

} // namespace sorv

// Marks a function the module exports as an entry.
#define SORV_MEDIA_ENTRY extern "C" __attribute__((visibility("default")))
