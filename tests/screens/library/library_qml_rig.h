#pragma once

// The library screen's QML as the app loads it, for tests and the benchmark: the look, the
// kit and the library registered once per process, and a folder of links to the QML files
// (the app's module is flat). The "Library" singleton is whichever controller `current()`
// names when an engine first reads it, so each test or run brings its own.

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_qml_types.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QTemporaryDir>
#include <QUrl>

namespace sorv::test {

class LibraryQml {
public:
    // `sourceDir` is the source tree's root.
    static LibraryQml& instance(const QString& sourceDir)
    {
        static LibraryQml qml(sourceDir);
        return qml;
    }

    void setCurrent(LibraryController& library) { current_ = &library; }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(module_.path() + "/" + name); }
    Haptics& haptics() { return haptics_; }
    QtKitScheduler& scheduler() { return scheduler_; }

private:
    explicit LibraryQml(const QString& src) : services_(haptics_, scheduler_)
    {
        registerTestQmlLook();
        registerKitQmlTypes(services_);
        registerLibraryQmlTypes([this] { return current_; });
        linkQmlFiles({src + "/src/kit", src + "/src/look", src + "/src/screens/library"}, module_.path());
    }

    Haptics haptics_;
    QtKitScheduler scheduler_;
    KitServices services_;
    LibraryController* current_ = nullptr;
    QTemporaryDir module_;
};

} // namespace sorv::test
