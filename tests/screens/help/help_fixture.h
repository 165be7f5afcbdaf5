#pragma once

// The onboarding stores over a fresh settings file, the app's tracks and release notes, counted
// haptics, a scheduler in virtual time and recorded outside actions: what the help screens get
// from the app.

#include "kit/haptics/haptics.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "onboarding/release_notes.h"
#include "onboarding/training_tracks.h"
#include "screens/help/help_services.h"
#include "support/manual_scheduler.h"
#include "support/temp_dir.h"

#include <QSettings>

#include <memory>
#include <optional>

namespace sorv::test {

struct HelpFixture {
    TempDir dir;
    std::unique_ptr<QSettings> settings = std::make_unique<QSettings>(dir.path() + "/user.ini", QSettings::IniFormat);
    ManualScheduler scheduler;
    Haptics haptics;
    QList<QUrl> opened;
    QStringList copied;
    // Rebuilt in place by open(), so whoever was handed their addresses (a QML singleton) sees
    // the new ones.
    std::optional<QXTrainingStore> training;
    std::optional<QXWhatsNewStore> whatsNew;
    std::optional<HelpServices> services;

    // Stores (and services) over what the settings hold now; `releases` as the app passes them.
    void open(std::vector<QXWhatsNew::Release> releases = releaseNotes(), const QString& running = "1.3.0",
              HelpServices::Actions actions = {})
    {
        services.reset();
        whatsNew.emplace(releases, *settings, running);
        training.emplace(trainingTracks(), *settings, scheduler);
        if (!actions.openUrl)
            actions.openUrl = [this](const QUrl& url) { opened << url; };
        if (!actions.copyText)
            actions.copyText = [this](const QString& text) { copied << text; };
        services.emplace(*training, *whatsNew, releases, haptics, scheduler, HelpLinks::fromSettings(*settings),
                         actions);
    }
    HelpServices* svc() { return &*services; }
    void advance(double seconds) { scheduler.advance(std::chrono::nanoseconds(std::llround(seconds * 1e9))); }
};

} // namespace sorv::test
