#pragma once

// A library controller over a store in a temporary folder, a settings file of its own, a fake
// preview output and the kit's clock in virtual time.

#include "kit/fake_previews.h"
#include "launch/sorv_record_request.h"
#include "kit/manual_kit_scheduler.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_notices.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sorv::test {

inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct LibraryRig {
    TempDir docs;
    PellimarShared noFamily{std::nullopt};
    std::unique_ptr<SorvStore> store;
    SorvRecordRequest request;
    QSettings defaults{docs.file("defaults.ini"), QSettings::IniFormat};
    ManualKitScheduler clock;
    FakePreviews previews;
    int haptics = 0;
    bool vindleInstalled = true;
    std::unique_ptr<LibraryController> library;

    LibraryRig() { store = std::make_unique<SorvStore>(docs.path() + "/Sorv", &noFamily); }

    // The store made again over the same folder, loading as asked (the library opened after).
    void reopenStore(SorvStore::Loading loading)
    {
        library.reset();
        store.reset();
        store = std::make_unique<SorvStore>(docs.path() + "/Sorv", &noFamily, SorvStore::Services{}, loading);
    }

    // Runs the event loop until the store's list is in.
    bool waitForList()
    {
        QDeadlineTimer deadline(kPatienceMs);
        while (!store->isLoaded() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return store->isLoaded();
    }

    LibraryController& open()
    {
        library = std::make_unique<LibraryController>(
            LibraryController::Services{*store, request, defaults, clock, previews.starter(),
                                        docs.path() + "/Sorv/Exports", [this] { ++haptics; },
                                        [this] { return vindleInstalled; }});
        return *library;
    }

    // A sketch `ageSeconds` old, saved to the store.
    SorvRecording add(const QString& name, double ageSeconds = 0, std::int64_t length = 0)
    {
        SorvRecording r;
        r.id = QUuid::createUuid();
        r.name = name;
        r.createdAt = Date{Date::now().seconds - ageSeconds};
        r.lengthSamples = length;
        EXPECT_TRUE(store->save(r).ok());
        return r;
    }

    // Moves the clock and the fake previews' time on together, tick by tick.
    void play(double seconds)
    {
        const int ticks = int(seconds * 24 + 0.5);
        for (int i = 0; i < ticks; ++i) {
            previews.now += PreviewPlayer::kTickSeconds;
            clock.advance(PreviewPlayer::kTickSeconds);
            settle();
        }
    }
};

} // namespace sorv::test
