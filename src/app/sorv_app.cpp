#include "app/sorv_app.h"

#include "app/record_intake.h"
#include "app/sorv_record_request.h"
#include "app/sorv_record_request_gate.h"
#include "audio/midi/sorv_midi.h"
#include "audio/sorv_audio_engine.h"
#include "audio/stored_engine_persistence.h"
#include "canvas/canvas_qml_types.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "kit/reduce_motion.h"
#include "look/look_qml_types.h"
#include "look/palette.h"
#include "look/rgba.h"
#include "look/sorv_font.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "onboarding/release_notes.h"
#include "onboarding/training_tracks.h"
#include "platform/delay_scheduler.h"
#include "platform/effect_window.h"
#include "platform/event_log.h"
#include "platform/settings.h"
#include "screens/effects/effects_qml_types.h"
#include "screens/effects/effects_services.h"
#include "screens/settings/settings_environment.h"
#include "screens/settings/settings_qml_types.h"
#include "social/social_poster.h"
#include "store/sorv_store.h"
#include "store/take_saver.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QtQml>

namespace sorv {

namespace {
// How long quitting waits for a take still being written, and for a post still being sent.
constexpr int kSaveWaitMs = 60000;
constexpr int kPostWaitMs = 30000;
} // namespace

SorvApp::SorvApp(QGuiApplication& app, QObject* parent) : QObject(parent)
{
    defaults_ = Settings::user();
    scheduler_ = std::make_unique<TimerScheduler>();
    poster_ = std::make_unique<SocialPoster>();
    SorvStore::Services services;
    services.forgetPost = [poster = poster_.get()](const QUuid& id) { poster->forget(id); };
    store_ = std::make_unique<SorvStore>(std::move(services));
    // Makes the stored vibe current before anything is styled from its palette.
    tweaks_ = std::make_unique<SorvTweaks>();
    theme_ = std::make_unique<SorvTheme>(*tweaks_);
    registerBundledFonts();
    applyPalette(app);
    haptics_ = std::make_unique<Haptics>();
    kitScheduler_ = std::make_unique<QtKitScheduler>();
    kit_ = std::make_unique<KitServices>(*haptics_, *kitScheduler_);
    kit_->setReduceMotion(desktopReducesMotion(systemMotionSources()));
    effects_ = std::make_unique<EffectsServices>(*haptics_, *scheduler_, &lv2WindowHost());

    whatsNew_ = std::make_unique<QXWhatsNewStore>(releaseNotes(), *defaults_, QXWhatsNew::appVersion());
    training_ = std::make_unique<QXTrainingStore>(trainingTracks(), *defaults_, *scheduler_);
    settings_ = std::make_unique<SettingsEnvironment>(tweaks_.get(), training_.get());
    request_ = std::make_unique<SorvRecordRequest>();
    gate_ = std::make_unique<SorvRecordRequestGate>(*request_, *whatsNew_, *training_);
    // Until the library and recording screens exist, opening a sketch only takes up its arming.
    intake_ = std::make_unique<RecordIntake>(*store_, *request_, [this](const SorvRecording& recording) {
        if (request_->consumeArm(recording.id))
            perfLog("detail.intent.arm");
    });

    connect(&app, &QCoreApplication::aboutToQuit, this, &SorvApp::finishWork);
}

SorvApp::~SorvApp() = default;

bool SorvApp::isDemoMode()
{
    return qEnvironmentVariable("SORV_DEMO") == QLatin1String("1");
}

void SorvApp::applyPalette(QGuiApplication& app)
{
    // Once, from the vibe current at launch: a later vibe change recolours what reads the theme,
    // not the platform's own controls.
    const Palette& palette = Palette::current();
    const QColor accent = toQColor(Palette::currentAccent());
    QPalette platform = app.palette();
    platform.setColor(QPalette::Window, toQColor(palette.bg));
    platform.setColor(QPalette::Base, toQColor(palette.bg));
    platform.setColor(QPalette::AlternateBase, toQColor(palette.surface));
    platform.setColor(QPalette::Button, toQColor(palette.surface));
    platform.setColor(QPalette::WindowText, toQColor(palette.text));
    platform.setColor(QPalette::Text, toQColor(palette.text));
    platform.setColor(QPalette::ButtonText, toQColor(palette.text));
    platform.setColor(QPalette::Highlight, accent);
    platform.setColor(QPalette::Link, accent);
    app.setPalette(platform);
}

void SorvApp::startMIDI()
{
    // Opening MIDI may wait on the sequencer or the JACK server: not before the window shows.
    midi_ = std::make_unique<SorvMIDI>();
    midi_->start();
    settings_->setMidi(midi_.get());
}

bool SorvApp::load(QQmlApplicationEngine& engine, const QUrl& rootView)
{
    registerLookQmlTypes(*theme_);
    registerCanvasQmlTypes();
    registerKitQmlTypes(*kit_);
    registerSettingsQmlTypes(*settings_);
    registerEffectsQmlTypes(*effects_);
    qmlRegisterSingletonInstance("Sorv.App", 1, 0, "SorvApp", this);
    qmlRegisterSingletonInstance("Sorv.App", 1, 0, "RecordRequest", request_.get());
    qmlRegisterSingletonInstance("Sorv.App", 1, 0, "RecordRequestGate", gate_.get());
    qmlRegisterSingletonInstance("Sorv.App", 1, 0, "WhatsNew", whatsNew_.get());
    qmlRegisterSingletonInstance("Sorv.App", 1, 0, "Training", training_.get());
    qmlRegisterSingletonInstance("Sorv.Look", 1, 0, "SorvTweaks", tweaks_.get());

    engine.load(rootView);
    if (engine.rootObjects().isEmpty())
        return false;
    QTimer::singleShot(0, this, &SorvApp::startMIDI);
    return true;
}

std::unique_ptr<SorvAudioEngine> SorvApp::makeEngine()
{
    auto engine = std::make_unique<SorvAudioEngine>(std::make_unique<StoredEnginePersistence>());
    // Back in front: restart when owed, check for a stall, take a newer shared patch.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, engine.get(),
            [e = engine.get()](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    e->handleDidBecomeActive();
            });
    return engine;
}

void SorvApp::finishWork()
{
    if (!store_->takeSaver().waitForSaves(kSaveWaitMs))
        perfLog("app.quit.savesUnfinished");
    if (!poster_->waitForPendingPost(kPostWaitMs))
        perfLog("app.quit.postUnfinished");
}

} // namespace sorv
