#include "app/sorv_app.h"

#include "app/app_qml_types.h"
#include "audio/midi/sorv_midi.h"
#include "audio/sorv_audio_engine.h"
#include "audio/stored_engine_persistence.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "kit/desktop_motion_watch.h"
#include "kit/editing_focus.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "preview/preview_output_device.h"
#include "launch/sorv_record_request.h"
#include "launch/sorv_record_request_gate.h"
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
#include "platform/audio/audio_device.h"
#include "platform/realtime/audio_tap.h"
#include "platform/scheduler/delay_scheduler.h"
#include "platform/base/desktop_open.h"
#include "platform/lv2/effect_window.h"
#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/audio/jack_client.h"
#include "platform/audio/jack_client_services.h"
#include "platform/media/media_module.h"
#include "platform/midi/midi_ports.h"
#include "platform/graphics/scene_graph_choice.h"
#include "platform/base/settings.h"
#include "screens/effects/effects_qml_types.h"
#include "screens/effects/effects_services.h"
#include "screens/help/help_links.h"
#include "screens/help/help_qml_types.h"
#include "screens/help/help_services.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_qml_types.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/recording/shell/screen_ownership.h"
#include "screens/recording/views/recording_qml_types.h"
#include "screens/settings/settings_environment.h"
#include "screens/settings/settings_qml_types.h"
#include "screens/share/post_pullout_model.h"
#include "screens/share/url_launcher.h"
#include "screens/video/video_pullout_model.h"
#include "social/social_poster.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "video/ffmpeg_video_cropper.h"
#include "video/rendered_frames.h"
#include "video/video_capture.h"
#include "video/video_qml_types.h"
#include "video/videos_folder.h"
#include "video/window_screen_recorder.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QWindow>
#include <QtQml>

#include <chrono>

namespace sorv {

namespace {
// How long quitting waits for a take still being written, and for a post still being sent.
// How long the JACK client stays in the server's graph once no screen or preview uses it: long
// enough that going from a sketch to the library and back (or from one preview to the next)
// doesn't leave and join the graph each time; after it, the server no longer wakes the app
// every period while nothing plays.
constexpr std::chrono::seconds kJackRestAfter{2};
constexpr int kSaveWaitMs = 60000;
constexpr int kPostWaitMs = 30000;
// How long quitting waits for a screen video's stop and crop.
constexpr int kVideoWaitMs = 60000;

// The JACK connections of the app's ports, by port name: pairs of entries, our port's short name
// ("inport 0") then the peer's full name. Called on the JACK client's threads: a settings object
// of their own each time.
const QString kJackConnectionsKey = QStringLiteral("sorv.jack.connections");
// The physical ports (full names) the client has met and connected a following port (MIDI in) to.
const QString kJackMetPortsKey = QStringLiteral("sorv.jack.metPorts");

JackClientServices storedJackConnections()
{
    JackClientServices services;
    services.loadConnections = []() -> std::optional<JackClientServices::Connections> {
        const auto settings = Settings::user();
        if (!settings->contains(kJackConnectionsKey))
            return std::nullopt;
        const QStringList flat = settings->value(kJackConnectionsKey).toStringList();
        JackClientServices::Connections connections;
        for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
            connections.emplace_back(flat[i].toStdString(), flat[i + 1].toStdString());
        return connections;
    };
    services.saveConnections = [](const JackClientServices::Connections& connections) {
        QStringList flat;
        for (const auto& [ours, peer] : connections)
            flat << QString::fromStdString(ours) << QString::fromStdString(peer);
        const auto settings = Settings::user();
        settings->setValue(kJackConnectionsKey, flat);
        settings->sync();
    };
    services.loadMetPorts = [] {
        std::vector<std::string> ports;
        for (const QString& port : Settings::user()->value(kJackMetPortsKey).toStringList())
            ports.push_back(port.toStdString());
        return ports;
    };
    services.saveMetPorts = [](const std::vector<std::string>& ports) {
        QStringList list;
        for (const std::string& port : ports)
            list << QString::fromStdString(port);
        const auto settings = Settings::user();
        settings->setValue(kJackMetPortsKey, list);
        settings->sync();
    };
    return services;
}

// The Videos folder (the platform's photo library) in the file manager.
void showVideosFolder()
{
    openOnDesktop(VideosFolder::location());
}
} // namespace

SorvApp::SorvApp(QGuiApplication& app, Launch launch, QObject* parent) : QObject(parent)
{
    // OpenGL is asked now and answers before the first window, while the app is made meanwhile;
    // a launch that records asks once its take has started.
    if (launch == Launch::plain)
        askSceneGraph();
    defaults_ = Settings::user();
    // Opened at once on a thread of its own, so the first engine finds it ready.
    jack_ = startJackClient("Sorv", storedJackConnections(), kJackRestAfter);
    scheduler_ = std::make_unique<TimerScheduler>();
    poster_ = std::make_unique<SocialPoster>();
    videoTap_ = std::make_unique<AudioTap>();
    video_ = std::make_unique<VideoCapture>(makeVideoServices());
    SorvStore::Services services;
    services.forgetPost = [poster = poster_.get()](const QUuid& id) { poster->forget(id); };
    services.forgetVideo = [video = video_.get()](const QUuid& id) { video->forget(id); };
    services.restoreKeptVideos = [video = video_.get()](const QSet<QUuid>& ids) { video->restoreKept(ids); };
    // The sketches are read on workers while the window is made; the library lists them once in.
    store_ = std::make_unique<SorvStore>(std::move(services), SorvStore::Loading::inBackground);
    // The family's copies of the sketches wait for the window (load() lets them go).
    store_->publisher().holdBack(SuitePublisher::windowNotShown, true);
    // Makes the stored vibe current before anything is styled from its palette.
    tweaks_ = std::make_unique<SorvTweaks>();
    theme_ = std::make_unique<SorvTheme>(*tweaks_);
    applyPalette(app);
    haptics_ = std::make_unique<Haptics>();
    kitScheduler_ = std::make_unique<QtKitScheduler>(*scheduler_);
    kit_ = std::make_unique<KitServices>(*haptics_, *kitScheduler_);
    effects_ = std::make_unique<EffectsServices>(*haptics_, *scheduler_, &lv2WindowHost());

    const HelpLinks links = HelpLinks::fromSettings(*defaults_);
    auto releases = withReleasePage(releaseNotes(), links.releasePage);
    whatsNew_ = std::make_unique<QXWhatsNewStore>(releases, *defaults_, QXWhatsNew::appVersion());
    training_ = std::make_unique<QXTrainingStore>(trainingTracks(), *defaults_, *scheduler_);
    settings_ = std::make_unique<SettingsEnvironment>(tweaks_.get(), training_.get());
    // Before any screen, so the first one (a cold start-recording opens it during the load)
    // already listens. The ports open on a thread of their own.
    midi_ = std::make_unique<SorvMIDI>(makeSystemMIDIPorts(jack_));
    midi_->start();
    settings_->setMidi(midi_.get());
    HelpServices::Actions actions;
    actions.openUrl = [](const QUrl& url) { openOnDesktop(url.toString(QUrl::FullyEncoded)); };
    actions.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    help_ = std::make_unique<HelpServices>(*training_, *whatsNew_, std::move(releases), *haptics_, *scheduler_, links,
                                           std::move(actions));
    request_ = std::make_unique<SorvRecordRequest>();
    gate_ = std::make_unique<SorvRecordRequestGate>(*request_, *whatsNew_, *training_);
    library_ = std::make_unique<LibraryController>(LibraryController::Services{
        *store_, *request_, *defaults_, *kitScheduler_, devicePreviewStarter([jack = jack_] { return makeSystemAudioDevice(jack); }),
        Folders::storeRoot() + QStringLiteral("/Exports"), [h = haptics_.get()] { h->softImpact(); },
        [] { return XdgUrlLauncher().canOpen(vindleProbeUrl()); }});
    ownership_ = std::make_unique<ScreenOwnership>();
    screens_ = std::make_unique<RecordingScreens>(
        *store_, [this](const SorvRecording& sketch) { return makeRecordingScreen(sketch); },
        [this] { library_->createRecording(false); });
    connectLibraryAndScreens();
    connectPullouts();

    // Before the library first appears, so a cold start opens the armed sketch and nothing else.
    if (launch == Launch::startRecording) {
        request_->startRecording();
        askSceneGraph();
    }

    connect(&app, &QCoreApplication::aboutToQuit, this, &SorvApp::finishWork);
    connect(&app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            enterBackground();
    });
}

SorvApp::~SorvApp()
{
    // The open screen is left (its take committed, its sketch saved) while the store still exists.
    screens_.reset();
    // An engine still letting go of its device may hold the JACK client a little longer; its
    // connections are remembered now, while the settings can still be written.
    if (jack_)
        jack_->retire();
}

bool SorvApp::isDemoMode()
{
    return qEnvironmentVariable("SORV_DEMO") == QLatin1String("1");
}

void SorvApp::applyPalette(QGuiApplication& app)
{
    // Once, from the vibe current at launch: a later vibe change recolours what reads the theme,
    // not the platform's own controls.
    const Palette& palette = theme_->palette();
    const QColor accent = theme_->currentAccent();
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

bool SorvApp::load(QQmlApplicationEngine& engine, const QUrl& rootView)
{
    // Only the views use these, so they are read here rather than while the app is made: a launch
    // asked to record has started its take in between (the fonts take some 20 ms, the desktop's
    // motion setting runs gsettings).
    registerBundledFonts();
    motion_ = std::make_unique<DesktopMotionWatch>();
    kit_->setReduceMotion(motion_->reducesMotion());
    connect(motion_.get(), &DesktopMotionWatch::reducesMotionChanged, kit_.get(), &KitServices::setReduceMotion);
    provideLookToQml(*theme_, *tweaks_);
    provideKitToQml(*kit_);
    provideSettingsToQml(*settings_);
    provideEffectsToQml(*effects_);
    provideRecordingToQml(*screens_);
    provideLibraryToQml(*library_);
    provideHelpToQml(*help_);
    provideVideoToQml(*video_);
    provideAppToQml({*this, *request_, *gate_, *whatsNew_, *training_, *postPullout_, *videoPullout_});

    settleSceneGraph();
    engine.load(rootView);
    if (engine.rootObjects().isEmpty())
        return false;
    // The screen video records this window.
    window_ = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // Once the window is on the screen the family's copies may begin.
    const auto windowShown = [publisher = &store_->publisher()] {
        publisher->holdBack(SuitePublisher::windowNotShown, false);
    };
    if (window_)
        connect(window_, &QQuickWindow::frameSwapped, this, windowShown, Qt::SingleShotConnection);
    else
        windowShown();
    // A click beside the text field being edited gives the keyboard back to the window.
    if (window_)
        new EditingFocus(*window_);
    // A hidden or minimised window is the desktop's background.
    if (auto* window = qobject_cast<QWindow*>(engine.rootObjects().constFirst()))
        connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
            if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
                enterBackground();
        });
    return true;
}

void SorvApp::askSceneGraph()
{
    sceneGraph_ = std::make_unique<SceneGraphChoice>(
        SceneGraphChoice::system([] { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }));
}

void SorvApp::settleSceneGraph()
{
    QElapsedTimer waited;
    waited.start();
    const SceneGraphChoice::Result choice = sceneGraph_->settle();
    perfLog("app.sceneGraph", choice.detail + " (waited " + std::to_string(waited.elapsed()) + " ms)");
}

std::unique_ptr<SorvAudioEngine> SorvApp::makeEngine()
{
    auto engine =
        std::make_unique<SorvAudioEngine>(std::make_unique<StoredEnginePersistence>(), makeSystemAudioDevice(jack_));
    // What the engine plays goes into the screen video while one records.
    engine->setOutputTap(videoTap_.get());
    // The family's copies wait while a take records.
    connect(&engine->transport(), &EngineTransport::isRecordingChanged, this, [this, e = engine.get()] {
        store_->publisher().holdBack(SuitePublisher::recording, e->transport().isRecording());
    });
    connect(engine.get(), &QObject::destroyed, this,
            [this] { store_->publisher().holdBack(SuitePublisher::recording, false); });
    // Back in front: restart when owed, check for a stall, take a newer shared patch.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, engine.get(),
            [e = engine.get()](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    e->handleApplicationActive();
            });
    return engine;
}

VideoCapture::Services SorvApp::makeVideoServices()
{
    VideoCapture::Services services;
    services.recorder = std::make_unique<WindowScreenRecorder>(
        [this]() -> std::optional<WindowFrames> {
            QQuickWindow* window = window_.data();
            if (!window || !window->isVisible())
                return std::nullopt;
            auto frames = std::make_shared<RenderedFrames>(*window);
            return WindowFrames{[frames] { return frames->grab(); }, window->size() * window->devicePixelRatio()};
        },
        videoTap_.get());
    // The crop runs in the media module, loaded at the first crop.
    services.crop = [](const QString& rawPath, const VideoCropRequest& request, const QString& outputFolder,
                       const std::function<void(double)>& progress) {
        QString missing;
        auto* crop = MediaModule::process().entry<CropVideoEntry>(kCropVideoEntry, &missing);
        if (!crop)
            return VideoCropOutcome{std::nullopt, CaptureError::exportFailed(missing)};
        return crop(rawPath, request, outputFolder, progress);
    };
    services.saveToVideosFolder = [](const QString& video, const QString& title) {
        QString savedAs;
        const VideosFolderSave outcome = VideosFolder::save(video, title, VideosFolder::location(), &savedAs);
        return VideosFolderCopy{outcome, savedAs};
    };
    services.scheduler = scheduler_.get();
    services.sketchTitle = [this](const QUuid& id) {
        const SorvRecording* sketch = store_ ? store_->find(id) : nullptr;
        return sketch ? sketch->displayName() : QString();
    };
    return services;
}

std::unique_ptr<RecordingScreenController> SorvApp::makeRecordingScreen(const SorvRecording& sketch)
{
    RecordingScreenController::Services services;
    services.session.softImpact = [h = haptics_.get()] { h->softImpact(); };
    services.session.selection = [h = haptics_.get()] { h->selection(); };
    services.session.markTraining = [t = training_.get()](const QString& step) { t->mark(step); };
    services.session.applyPickedColor = [theme = theme_.get()](std::optional<Rgba> color) {
        theme->setPickedColor(color);
    };
    services.session.analyzeSpectrum = [](const SorvTape& tape, std::int64_t from, std::int64_t to) {
        return [audio = sim::WaterfallField::snapshot(tape, from, to)] { return WaterfallSpectrum::analyze(audio); };
    };
    services.session.defaults = defaults_.get();
    services.request = request_.get();
    services.midi = midi_.get();
    services.ownership = ownership_.get();
    services.poster = poster_.get();
    services.videoCapture = video_.get();
    services.showVideosFolder = &showVideosFolder;
    services.haptics = haptics_.get();
    services.training = training_.get();
    services.onNewProject = [this] { library_->createRecording(false); };
    services.onExitSaved = [screens = screens_.get()](const QUuid& id, const QString& duration) {
        emit screens->exitSaved(id.toString(QUuid::WithoutBraces), duration);
    };
    return std::make_unique<RecordingScreenController>(sketch, *store_, makeEngine(), *tweaks_, std::move(services));
}

void SorvApp::connectLibraryAndScreens()
{
    // The library says which sketch is open and the screens follow; going back from a screen
    // brings the library's list back.
    connect(library_.get(), &LibraryController::selectedChanged, this, [this] {
        const std::optional<SorvRecording>& selected = library_->selectedRecording();
        RecordingScreenController* open = screens_->current();
        if (!selected) {
            if (open)
                screens_->leave();
            return;
        }
        if (open && open->sketchId() == selected->id)
            return;
        // Showing leaves the open screen first; that is a switch, not a way back to the list.
        switching_ = true;
        screens_->show(*selected);
        switching_ = false;
    });
    connect(screens_.get(), &RecordingScreens::currentChanged, this, [this] {
        if (!switching_ && !screens_->current() && !library_->selected().isNull())
            library_->closeRecording();
    });
    connect(
        screens_.get(), &RecordingScreens::exitSaved, library_.get(),
        [this](const QString& id, const QString& duration) { library_->exitSaved(QUuid::fromString(id), duration); });
}

void SorvApp::connectPullouts()
{
    // The post's and the video's pull-out tabs over every screen; a tap opens its sketch through
    // the library, as a row would.
    postPullout_ = std::make_unique<PostPulloutModel>(*poster_, [](const QUrl& url) { openOnDesktop(url.toString(QUrl::FullyEncoded)); });
    videoPullout_ = std::make_unique<VideoPulloutModel>(*video_, &showVideosFolder);
    connect(postPullout_.get(), &PostPulloutModel::openRequested, library_.get(), &LibraryController::openPulledOutSketch);
    connect(videoPullout_.get(), &VideoPulloutModel::openRequested, library_.get(),
            &LibraryController::openPulledOutSketch);
    connect(screens_.get(), &RecordingScreens::currentChanged, this, [this] {
        const RecordingScreenController* open = screens_->current();
        videoPullout_->setOnScreen(open ? std::optional(open->sketchId()) : std::nullopt);
    });
}

void SorvApp::enterBackground()
{
    if (RecordingScreenController* screen = screens_->current())
        screen->enterBackground();
}

void SorvApp::finishWork()
{
    // Quitting (also on SIGTERM) leaves the open screen: a running take is committed and the
    // sketch saved before the wait for the saves.
    perfLog("app.quit");
    enterBackground();
    screens_->leave();
    // A capture still recording is stopped, and its crop awaited, so it ends as a whole video.
    if (!video_->finishForQuit(kVideoWaitMs))
        perfLog("app.quit.videoUnfinished");
    if (!store_->takeSaver().waitForSaves(kSaveWaitMs))
        perfLog("app.quit.savesUnfinished");
    if (!poster_->waitForPendingPost(kPostWaitMs))
        perfLog("app.quit.postUnfinished");
}

} // namespace sorv
