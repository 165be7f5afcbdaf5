#pragma once

// The library screen's QML as the app loads it, for tests and the benchmark: the look's and the
// kit's objects handed to QML once per process, and the screen's files from its module. The
// "Library" singleton is the controller last handed in by setCurrent when an engine first reads
// it, so each test or run brings its own.

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_qml_types.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QUrl>

namespace sorv::test {

class LibraryQml {
public:
    static LibraryQml& instance()
    {
        static LibraryQml qml;
        return qml;
    }

    void setCurrent(LibraryController& library) { provideLibraryToQml(library); }
    QUrl file(const QString& name) const { return qmlFile("Sorv.Library", "screens/library", name); }
    Haptics& haptics() { return haptics_; }
    QtKitScheduler& scheduler() { return scheduler_; }

private:
    LibraryQml() : services_(haptics_, scheduler_)
    {
        registerTestQmlLook();
        provideKitToQml(services_);
    }

    Haptics haptics_;
    QtKitScheduler scheduler_;
    KitServices services_;
};

} // namespace sorv::test
