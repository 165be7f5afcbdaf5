// The settings views: every file loads without a warning; taps reach the controller; the sheet
// shows the engine's routing at once; and every card renders in two vibes (build/screenshots/
// settings-*.png), with the floating panel over a canvas stand-in.

#include "audio/midi/sorv_midi.h"
#include "audio/sorv_audio_engine.h"
#include "fake_audio_device.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "kit/scheduler/kit_scheduler.h"
#include "look/palette.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/training_tracks.h"
#include "platform/base/settings.h"
#include "screens/settings/midi_settings_model.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/settings/settings_environment.h"
#include "screens/settings/settings_qml_types.h"
#include "session/recording_look.h"
#include "support/manual_scheduler.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"
#include "support/qml_warnings.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

// MIDI sources as a desktop would list them; the ports themselves can't open without a server.
class ListedSources : public MIDIPorts {
public:
    bool open(const QString&, const QString&, const QString&, Callbacks) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QStringList connectSources() override { return {"Pads:out", "Keys:out"}; }
    int sourceCount() const override { return 2; }

private:
    bool open_ = false;
};

struct SettingsQml : ::testing::Test {
    static inline Haptics* haptics = nullptr;
    static inline SorvMIDI* midi = nullptr;

    static void SetUpTestSuite()
    {
        QmlLook look = registerTestQmlLook();
        haptics = new Haptics;
        static QtKitScheduler kitScheduler;
        static KitServices services(*haptics, kitScheduler);
        provideKitToQml(services);
        static QSettings trainingDefaults(QSettings::IniFormat, QSettings::UserScope, "SorvTest", "training");
        static test::ManualScheduler scheduler;
        static QXTrainingStore training(trainingTracks(), trainingDefaults, scheduler);
        midi = new SorvMIDI(std::make_unique<ListedSources>());
        midi->start(); // opens on a thread of its own; the sources are connected once it has
        EXPECT_TRUE(QTest::qWaitFor([] { return midi->started(); }, sorv::test::kPatienceMs));
        static SettingsEnvironment environment(&look.tweaks, &training);
        environment.setMidi(midi);
        provideSettingsToQml(environment);
    }
    static QUrl file(const QString& name) { return test::qmlFile("Sorv.Settings", "screens/settings", name); }

    std::shared_ptr<test::FakeAudioDevice::Shared> device = std::make_shared<test::FakeAudioDevice::Shared>();
    SorvAudioEngine engine{nullptr, std::make_unique<test::FakeAudioDevice>(device)};
    // The screen's look, kept nowhere; zen mode starts off.
    RecordingLook look{registerTestQmlLook().tweaks, nullptr, {}};
    void SetUp() override { look.setMinimalUI(false); }
};

// The harness shown in a window, the sheet built over the test's engine and look.
struct Shown {
    QQuickView view;
    QQuickItem* root = nullptr;
    QObject* sheet = nullptr;
    SessionSettingsController* ctl = nullptr;

    Shown(const QUrl& url, SorvAudioEngine& engine, RecordingLook& look, bool panel = false, QSize size = {440, 2600})
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(url);
        root = view.rootObject();
        if (!root)
            return;
        root->setProperty("engine", QVariant::fromValue(&engine));
        root->setProperty("look", QVariant::fromValue(&look));
        root->setProperty("panel", panel);
        view.resize(size);
        QMetaObject::invokeMethod(root, "open");
        sheet = root->property("sheet").value<QObject*>();
        if (sheet)
            ctl = sheet->property("controller").value<SessionSettingsController*>();
        view.show();
    }
    QQuickItem* find(const QString& name) const { return root->findChild<QQuickItem*>(name); }
    // The first visible item, in the visual tree (repeated delegates included), whose property
    // holds `value`.
    QQuickItem* withProperty(const char* property, const QVariant& value) const
    {
        return test::withProperty(root, property, value);
    }
    // Waits until the help panel under `card` has opened all the way (it opens over 0.18 s,
    // pushing the cards below it along).
    bool helpOpened(const QString& card) const
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* shown = withProperty("objectName", QStringLiteral("card-%1").arg(card));
                QQuickItem* panel = shown ? shown->findChild<QQuickItem*>("helpPanel") : nullptr;
                const QQuickItem* box = panel ? panel->childItems().value(0) : nullptr;
                return box && box->height() > 0 && panel->height() == box->height();
            },
            sorv::test::kPatienceMs);
    }
    void tap(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
};

TEST_F(SettingsQml, EveryFileLoadsWithoutWarnings)
{
    const QString src = qEnvironmentVariable("SORV_SOURCE_DIR");
    QQmlEngine qml;
    // The sheet needs the controller its screen hands over: the harness loads it.
    const QStringList needsOwner = {"SessionSettingsSheet.qml"};
    for (const QString& name : QDir(src + "/src/screens/settings").entryList({"*.qml"})) {
        if (needsOwner.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        const test::QmlCreation created = test::createQml(qml, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(SettingsQml, TapsReachTheSheet)
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    tweaks.setVibe(SorvVibe::sorv);
    engine.processor().setInputRouting(InputRouting::left);
    test::QmlWarnings warnings;
    Shown shown(file("SettingsHarness.qml"), engine, look);
    ASSERT_TRUE(shown.ctl) << shown.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));

    // The engine's routing is selected as soon as the sheet shows.
    QQuickItem* input1 = shown.withProperty("label", "INPUT 1");
    ASSERT_TRUE(input1);
    EXPECT_TRUE(input1->property("selected").toBool());

    // Help texts: two open at once, each under its own card.
    shown.tap(shown.withProperty("objectName", "card-VIEW")->findChild<QQuickItem*>("infoButton"));
    shown.tap(shown.withProperty("objectName", "card-MIDI")->findChild<QQuickItem*>("infoButton"));
    EXPECT_EQ(shown.ctl->openInfo(), QStringList({"VIEW", "MIDI"}));
    ASSERT_TRUE(shown.helpOpened("VIEW"));
    ASSERT_TRUE(shown.helpOpened("MIDI"));
    EXPECT_TRUE(shown.withProperty("objectName", "card-VIEW")->findChild<QQuickItem*>("helpPanel")->isVisible());
    EXPECT_FALSE(shown.withProperty("objectName", "card-SOUND")->findChild<QQuickItem*>("helpPanel")->isVisible());
    EXPECT_FALSE(shown.withProperty("objectName", "card-MORE")->findChild<QQuickItem*>("infoButton")->isVisible());

    // A vibe tile: one selection haptic, the vibe changes, the tile is selected.
    const int ticks = haptics->selectionCount();
    shown.tap(shown.withProperty("label", "MEADOW"));
    EXPECT_EQ(tweaks.vibe(), SorvVibe::meadow);
    EXPECT_EQ(haptics->selectionCount(), ticks + 1);
    EXPECT_TRUE(shown.withProperty("label", "MEADOW")->property("selected").toBool());

    // Zen mode reaches the screen's look.
    shown.tap(shown.withProperty("label", "ZEN MODE"));
    EXPECT_TRUE(look.minimalUI());

    // A learn slot arms learn mode.
    shown.tap(shown.withProperty("label", "LOOP"));
    EXPECT_EQ(midi->learning(), SorvMIDIAction::loop);
    shown.tap(shown.withProperty("label", "LOOP"));
    EXPECT_FALSE(midi->learning().has_value());

    // The effect-chain row shows its badge and asks the screen.
    EXPECT_TRUE(shown.find("fxChainRow")->findChild<QQuickItem*>("badge")->isVisible());
    shown.tap(shown.find("fxChainRow"));
    EXPECT_EQ(shown.root->property("asked").toStringList(), QStringList({"fx"}));
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
    tweaks.setVibe(SorvVibe::sorv);
}

TEST_F(SettingsQml, ComponentsShowTheCatalogueOverTheSheet)
{
    Shown shown(file("SettingsHarness.qml"), engine, look, false, {440, 900});
    ASSERT_TRUE(shown.ctl);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
    shown.ctl->toggleInfo("VIEW");
    ASSERT_TRUE(shown.helpOpened("VIEW"));
    auto* flick = shown.find("settingsScroll");
    ASSERT_TRUE(flick);
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    ASSERT_TRUE(test::nextFrame(shown.view));

    const int impacts = haptics->softImpactCount();
    QQuickItem* row = shown.withProperty("title", "COMPONENTS");
    ASSERT_TRUE(row);
    shown.tap(row);
    EXPECT_EQ(haptics->softImpactCount(), impacts + 1);
    EXPECT_TRUE(shown.ctl->showDesignSystem());
    QQuickItem* host = shown.find("designSystemHost");
    ASSERT_TRUE(host);
    auto* catalogue = host->property("item").value<QQuickItem*>();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->height(), shown.root->height());

    // Escape closes the catalogue in front, not the settings behind it, and returns to the
    // settings as they were.
    shown.view.requestActivate();
    QTest::keyClick(&shown.view, Qt::Key_Escape);
    EXPECT_FALSE(shown.ctl->showDesignSystem());
    EXPECT_EQ(shown.root->property("asked").toStringList(), QStringList());
    EXPECT_EQ(shown.ctl->openInfo(), QStringList({"VIEW"}));
}

TEST_F(SettingsQml, PanelClosesFromTheBackdropAndFadesOutWithItsSheet)
{
    Shown shown(file("SettingsHarness.qml"), engine, look, true, {460, 700});
    ASSERT_TRUE(shown.ctl);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
    QQuickItem* panel = shown.find("settingsPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(QSizeF(panel->width(), panel->height()), QSizeF(420, 620));
    const int impacts = haptics->softImpactCount();
    QTest::mouseClick(&shown.view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown.root->property("asked").toStringList(), QStringList({"close"}));
    EXPECT_EQ(haptics->softImpactCount(), impacts + 1);

    // Closed, the panel fades out with its sheet still in it; the sheet goes once the panel has
    // gone, and showing the panel again builds a new one.
    QQuickItem* host = panel->parentItem();
    const QPointer<QObject> sheet = host->property("content").value<QObject*>();
    ASSERT_TRUE(sheet);
    host->setProperty("shown", false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->property("content").value<QObject*>(), sheet.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isVisible(); }, sorv::test::kPatienceMs));
    EXPECT_EQ(host->property("content").value<QObject*>(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, sorv::test::kPatienceMs));
    host->setProperty("shown", true);
    EXPECT_NE(host->property("content").value<QObject*>(), nullptr);
}

TEST_F(SettingsQml, EveryCardInTwoVibes)
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    const char* cards[] = {"VIEW", "VIBE", "SOUND", "PAINT", "MIDI", "MORE", "SESSION", "DESIGN SYSTEM"};
    for (const auto& [vibe, name] : {std::pair{SorvVibe::sorv, "sorv"}, std::pair{SorvVibe::meadow, "meadow"}}) {
        tweaks.setVibe(vibe);
        Shown shown(file("SettingsHarness.qml"), engine, look);
        ASSERT_TRUE(shown.ctl);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
        // The second vibe shows the help texts open and a picked swatch.
        if (vibe == SorvVibe::meadow) {
            for (const char* card : cards)
                if (!shown.ctl->helpText(card).isEmpty())
                    shown.ctl->toggleInfo(card);
            shown.ctl->pickSwatch(4);
            midi->setLearning(SorvMIDIAction::loopIn);
            for (const char* card : cards) {
                if (!shown.ctl->helpText(card).isEmpty()) {
                    ASSERT_TRUE(shown.helpOpened(card)) << card;
                }
            }
        }
        ASSERT_TRUE(test::nextFrame(shown.view));
        const QImage shot = shown.view.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.pixelColor(2, shot.height() - 2).rgb(), toQColor(Palette::of(vibe).bg).rgb());
        for (const char* card : cards) {
            QQuickItem* item = shown.withProperty("objectName", QStringLiteral("card-%1").arg(card));
            ASSERT_TRUE(item) << card;
            const QRectF r =
                item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(-18, -12, 18, 12);
            const QString slug = QString::fromUtf8(card).toLower().replace(' ', '-');
            EXPECT_TRUE(shot.copy(r.toAlignedRect()).save(out + QStringLiteral("/settings-%1-%2.png").arg(slug, name)));
        }
        midi->setLearning(std::nullopt);
    }
    tweaks.setVibe(SorvVibe::drive);
    Shown panel(file("SettingsHarness.qml"), engine, look, true, {1000, 900});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    QTest::qWait(400);
    EXPECT_TRUE(panel.view.grabWindow().save(out + "/settings-panel-drive.png"));
    tweaks.setVibe(SorvVibe::sorv);
}

} // namespace
