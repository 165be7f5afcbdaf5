#pragma once

// The composition root: creates the objects that live as long as the process, once, in the
// order they depend on each other, wires them, makes them reachable from QML and owns quitting
// (which waits for takes still being written and a post still being sent). Main thread only.

#include "video/video_capture.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSettings>
#include <QUrl>

#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;

namespace sorv {

class HelpServices;
class JackClient;
class PostPulloutModel;
class VideoPulloutModel;
class QXTrainingStore;
class QXWhatsNewStore;
class RecordingScreens;
class ScreenOwnership;
class RecordingScreenController;
struct SorvRecording;
class SocialPoster;
class EffectsServices;
class Haptics;
class KitServices;
class DesktopMotionWatch;
class LibraryController;
class QtKitScheduler;
class SorvAudioEngine;
class SorvMIDI;
class SorvRecordRequest;
class SorvRecordRequestGate;
class SceneGraphChoice;
class SettingsEnvironment;
class SorvStore;
class SorvTheme;
class SorvTweaks;
class AudioTap;
class TimerScheduler;

class SorvApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool demoMode READ demoMode CONSTANT)

public:
    // A launch asked to record (`sorv --start-recording`) starts its take as soon as the objects
    // the take needs are made, ahead of anything it doesn't (the OpenGL question, the views).
    enum class Launch { plain, startRecording };

    explicit SorvApp(QGuiApplication& app, Launch launch = Launch::plain, QObject* parent = nullptr);
    ~SorvApp() override;

    // Registers the bundled fonts, reads whether the desktop reduces motion, hands every area's
    // QML module the objects it reads, then loads the root view (the app's own, or another file
    // in tests). False when it could not be made.
    bool load(QQmlApplicationEngine& engine,
              const QUrl& rootView = QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sorv/App/Main.qml")));

    // "SORV_DEMO" is exactly "1": the design showcase instead of the library.
    static bool isDemoMode();
    bool demoMode() const { return isDemoMode(); }

    // An engine for a screen that records or plays, with the stored settings and effects, told
    // when the app comes back to the front. The screen owns it.
    std::unique_ptr<SorvAudioEngine> makeEngine();

    SorvStore& store() { return *store_; }
    SorvRecordRequest& recordRequest() { return *request_; }
    QXWhatsNewStore& whatsNew() { return *whatsNew_; }
    QXTrainingStore& training() { return *training_; }
    SorvMIDI* midi() const { return midi_.get(); }
    RecordingScreens& recordingScreens() { return *screens_; }
    LibraryController& library() { return *library_; }
    VideoCapture& videoCapture() { return *video_; }

    // Leaves the open screen, then waits for the saves and the post still under way; runs when
    // the application quits.
    void finishWork();
    // The window was hidden or minimised: the open screen keeps what would be lost.
    void enterBackground();

private:
    void applyPalette(QGuiApplication& app);
    // Starts asking OpenGL what it runs on (a thread of its own loads the driver meanwhile).
    void askSceneGraph();
    // Before the first window: the software scene graph where OpenGL runs on the processor.
    void settleSceneGraph();
    void connectLibraryAndScreens();
    void connectPullouts();
    std::unique_ptr<RecordingScreenController> makeRecordingScreen(const SorvRecording& sketch);
    VideoCapture::Services makeVideoServices();

    std::unique_ptr<SceneGraphChoice> sceneGraph_;
    std::unique_ptr<QSettings> defaults_;
    // The process's one JACK client: every engine, preview and the MIDI ports share it.
    std::shared_ptr<JackClient> jack_;
    std::unique_ptr<TimerScheduler> scheduler_;
    std::unique_ptr<SocialPoster> poster_;
    // The screen video's tap on every engine's output: made before and gone after the engines.
    std::unique_ptr<AudioTap> videoTap_;
    // Before the store, which hands it the loaded sketches and tells it of deletions.
    std::unique_ptr<VideoCapture> video_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<SorvStore> store_;
    std::unique_ptr<SorvTweaks> tweaks_;
    std::unique_ptr<SorvTheme> theme_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<QtKitScheduler> kitScheduler_;
    std::unique_ptr<KitServices> kit_;
    // The desktop's animations setting, followed into the kit's Reduce Motion.
    std::unique_ptr<DesktopMotionWatch> motion_;
    std::unique_ptr<EffectsServices> effects_;
    std::unique_ptr<SorvMIDI> midi_;
    std::unique_ptr<QXWhatsNewStore> whatsNew_;
    std::unique_ptr<QXTrainingStore> training_;
    std::unique_ptr<SettingsEnvironment> settings_;
    std::unique_ptr<HelpServices> help_;
    std::unique_ptr<SorvRecordRequest> request_;
    std::unique_ptr<SorvRecordRequestGate> gate_;
    std::unique_ptr<ScreenOwnership> ownership_;
    // Before the screens: the open screen is left while the library still exists.
    std::unique_ptr<LibraryController> library_;
    bool switching_ = false;
    std::unique_ptr<RecordingScreens> screens_;
    std::unique_ptr<PostPulloutModel> postPullout_;
    std::unique_ptr<VideoPulloutModel> videoPullout_;
};

} // namespace sorv
