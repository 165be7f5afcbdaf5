#pragma once

// The media module: the code that reads and writes media through FFmpeg (audio files libsndfile
// does not know, the M4A of a post, the screen video, its crop and its repair), built as a shared
// library of its own and loaded on first use, so a launch does not load FFmpeg and its codec
// libraries before it can show a screen and record. The app finds it beside its own program
// ("libsorv-media.so"); a program that links it (its tests) uses that copy.
//
// Each area declares the entries it calls (a name and a function type) beside the function the
// module exports under that name, and reaches them through entry<>(). A missing module fails
// only the feature that needed it, with the reason as its error text.
//
// Threads: any. The first lookup loads the module, once; the module stays loaded for the
// process's life.

#include <QString>

#include <mutex>

namespace sorv {

class MediaModule {
public:
    static constexpr const char* kFileName = "libsorv-media.so";

    // The module at `path`, loaded at the first lookup. With `linkedFirst`, entries already in
    // the process (a program that links the module) are used and the file is not opened.
    explicit MediaModule(QString path, bool linkedFirst = false);
    ~MediaModule();
    MediaModule(const MediaModule&) = delete;
    MediaModule& operator=(const MediaModule&) = delete;

    // The process's module: linked in, or beside the running program.
    static const MediaModule& process();

    // The entry `name`, a function of type F; null when the module or the entry can't be found
    // (`error` says which and why).
    template <class F>
    F* entry(const char* name, QString* error = nullptr) const
    {
        return reinterpret_cast<F*>(symbol(name, error));
    }

private:
    void* symbol(const char* name, QString* error) const;

    const QString path_;
    const bool linkedFirst_;
    mutable std::once_flag loaded_;
    mutable void* handle_ = nullptr;
    mutable QString failure_;
};

} // namespace sorv

// Marks a function the module exports as an entry.
#define SORV_MEDIA_ENTRY extern "C" __attribute__((visibility("default")))
