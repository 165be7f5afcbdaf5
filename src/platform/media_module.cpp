#include "platform/media_module.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace sorv {

MediaModule::MediaModule(QString path, bool linkedFirst) : path_(std::move(path)), linkedFirst_(linkedFirst) {}

MediaModule::~MediaModule()
{
    // Code of the module may still run on threads it started (an encoder finishing), so it stays.
}

const MediaModule& MediaModule::process()
{
    static const MediaModule module(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + '/' + kFileName,
                                    true);
    return module;
}

void* MediaModule::symbol(const char* name, QString* error) const
{
    if (linkedFirst_) {
        if (void* linked = dlsym(RTLD_DEFAULT, name))
            return linked;
    }
    std::call_once(loaded_, [this] {
        // RTLD_LOCAL: the module's own copies of the app's helpers never stand in for the app's.
        handle_ = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            failure_ = QStringLiteral("the media module could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
    });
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
