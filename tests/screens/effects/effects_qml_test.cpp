// The effect and audio sheets' QML: every file loads without a warning, the chain sheet answers
// clicks and Escape, and each view renders offscreen to <build>/screenshots/.

#include "effects_fixture.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "kit/scheduler/kit_scheduler.h"
#include "screens/effects/effects_qml_types.h"
#include "screens/effects/fx_chain_sheet.h"
#include "screens/effects/fx_picker.h"
#include "screens/effects/fx_plugin_view.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

// Gives each test's QML the engine of its own fixture, while the kit and effects services are made
// once for the whole suite. Haptic counts therefore carry over from one test to the next, and a
// test has to compare them with a count it took earlier, not with zero.
class EffectsQml : public EffectsTest {
protected:
    // The haptics the sheets' QML fires through (KitServices).
    static inline Haptics* kitHaptics = nullptr;

    // This hides the base class's static function of the same name, so the base version is called
    // by hand. The objects below are function statics because QML keeps using them in every test
    // of the suite.
    static void SetUpTestSuite()
    {
        EffectsTest::SetUpTestSuite();
        registerTestQmlLook();
        // There are two Haptics objects: this one goes to the kit, the later one to the effects
        // services. kitHaptics points at this one, so impacts fired through the effects services
        // would not show in the counts read here.
        static Haptics appHaptics;
        kitHaptics = &appHaptics;
        static QtKitScheduler kitScheduler;
        static KitServices kit(appHaptics, kitScheduler);
        provideKitToQml(kit);
        static Haptics haptics;
        static ManualScheduler scheduler;
        // No plug-in windows offscreen.
        static EffectsServices services(haptics, scheduler, nullptr);
        provideEffectsToQml(services);
    }
    static QUrl file(const QString& name) { return qmlFile("Sorv.Effects", "screens/effects", name); }

    // A view of one sheet on the test's engine, 420 × 720.
    std::unique_ptr<QQuickView> show(const QString& name)
    {
        auto view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(420, 720);
        // The engine has to be handed over before setSource, which creates the root object;
        // initial properties set later would not reach it. It is a raw pointer, so the view must
        // go before the fixture's engine, as it does when it is a local of the test body.
        view->setInitialProperties({{"engine", QVariant::fromValue<QObject*>(engine.get())}});
        view->setSource(file(name));
        EXPECT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        view->show();
        // Clicks, keys and grabs need a window that is really exposed, so the view is not returned
        // before that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    static void shoot(QQuickView& view, const QString& name)
    {
        // A grab straight after a click could miss what the click changed, so a further frame is
        // awaited first. The picture is only checked for being there; its content is not compared
        // with anything.
        EXPECT_TRUE(test::nextFrame(view));
        const QImage image = view.grabWindow();
        EXPECT_FALSE(image.isNull());
        image.save(test::screenshotsPath() + "/" + name);
    }
    static QQuickItem* find(QQuickItem* item, const QString& name) { return test::findItem(item, name); }
    static QQuickItem* find(QQuickView& view, const QString& name) { return find(view.rootObject(), name); }
    static void click(QQuickView& view, QQuickItem* item)
    {
        // ASSERT leaves only this helper. A missing item is reported as a failure, but the calling
        // test runs on.
        ASSERT_TRUE(item);
        test::clickCentre(&view, item);
    }
};

TEST_F(EffectsQml, EveryFileLoadsWithoutWarnings)
{
    QQmlEngine qml;
    // The names come from the source folder, so a new QML file is covered without a change here,
    // while file() gives the address each one is loaded from.
    for (const QString& name :
         QDir(qEnvironmentVariable("SORV_SOURCE_DIR") + "/src/screens/effects").entryList({"*.qml"})) {
        SCOPED_TRACE(name.toStdString());
        const QmlCreation created = createQml(qml, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(EffectsQml, ChainSheetPickerAndPluginView)
{
    effectHost.refusing[kStateGain] = -50;
    loadNow(0, kAmp);
    loadNow(1, kStateGain);
    renderBlocks(3);
    // Slots 0 to 2 are now filled and slot 3 stays empty, which the click on slotRow3 further down
    // relies on. All of this happens before the view is made, so the sheet starts with it.
    loadNow(2, QStringLiteral("http://drobilla.net/plugins/mda/Delay"));
    chain().setBypassed(2, true);
    chain().setCrossfade(0.7f);
    chain().setWetDry(0.8f);

    auto view = show("EffectChainSheet.qml");
    auto* sheet = view->rootObject()->property("model").value<FXChainSheet*>();
    ASSERT_TRUE(sheet);
    shoot(*view, "effects-chain-sheet.png");

    // "Load effect" on the empty fourth slot opens its picker.
    auto* slot4 = find(*view, "slotRow3");
    click(*view, slot4);
    ASSERT_EQ(sheet->pickerSlot(), 3);
    // The slot number changes within the click, but the picker's items may come later. The lookup
    // is repeated on each poll because it gives null until the list exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(*view, "effectList") != nullptr; }, kPatienceMs));
    shoot(*view, "effects-picker.png");

    // Escape closes the picker with one soft haptic: back to the chain, rebuilt.
    const int impacts = kitHaptics->softImpactCount();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(sheet->pickerSlot(), -1);
    EXPECT_EQ(sheet->version(), 1);
    EXPECT_EQ(kitHaptics->softImpactCount(), impacts + 1);

    // The button is looked up inside its row, because a search of the whole view could end at the
    // button of another slot.
    click(*view, find(find(*view, "slotRow1"), "parametersButton"));
    ASSERT_EQ(sheet->pluginUISlot(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(*view, "paramList") != nullptr; }, kPatienceMs));
    shoot(*view, "effects-plugin-view.png");
    // A value set (as the plug-in's own window does) shows in the row the list already has.
    QQuickItem* gain = find(*view, "param:4");
    ASSERT_TRUE(gain);
    // Follows the page's item to its model, so that the value can be set from C++ without touching
    // the slider.
    auto* plugin =
        find(*view, "effectsPage")->property("item").value<QObject*>()->property("model").value<FXPluginView*>();
    ASSERT_TRUE(plugin);
    plugin->setParameter(4, 1.25);
    // Equal pointers show that the row's item was kept. Had the list been rebuilt, gain would
    // point at a deleted item and the next two checks could not use it.
    EXPECT_EQ(find(*view, "param:4"), gain);
    EXPECT_EQ(find(gain, "valueText")->property("text").toString(), "1.25");
    EXPECT_DOUBLE_EQ(find(gain, "slider")->property("value").toDouble(), 1.25);
    // Its close button closes it with one soft haptic.
    click(*view, find(*view, "sheetCloseButton"));
    EXPECT_EQ(sheet->pluginUISlot(), -1);
    // Still counted from the value taken before Escape: one for Escape and one for this close.
    // Opening the plug-in view in between therefore added nothing to this counter.
    EXPECT_EQ(kitHaptics->softImpactCount(), impacts + 2);

    // Bypass from the row, which says so without being made again.
    QQuickItem* row0 = find(*view, "slotRow0");
    click(*view, find(row0, "bypassButton"));
    EXPECT_TRUE(chain().isBypassed(0));
    // Only the label inside the row may change: the row found before the click has to be the one
    // found after it.
    EXPECT_EQ(find(*view, "slotRow0"), row0);
    EXPECT_EQ(find(row0, "bypassLabel")->property("text").toString(), "BYP");
}

TEST_F(EffectsQml, AudioSheet)
{
    startEngine();
    auto view = show("AudioSettingsSheet.qml");
    auto* granted = find(*view, "value:Granted");
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->property("text").toString(), "256 frames");
    shoot(*view, "effects-audio-sheet.png");
    click(*view, find(*view, "tile:512"));
    // Read from the engine and not from the sheet, and without waiting: the choice has to reach
    // the engine's setup within the click.
    EXPECT_EQ(engine->setup().bufferFrames, 512);
}

} // namespace

TEST_F(EffectsQml, ThePickerFiltersAsYouTypeAndTheKeysLoadTheMarkedEffect)
{
    auto view = show("EffectChainSheet.qml");
    auto* sheet = view->rootObject()->property("model").value<FXChainSheet*>();
    ASSERT_TRUE(sheet);
    // Made after show(), so warnings from loading the sheet itself are left to the test that loads
    // every file.
    QmlWarnings warnings; // opening the picker and filtering it print nothing
    click(*view, find(*view, "slotRow3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(*view, "effectList") != nullptr; }, kPatienceMs));
    auto* picker = view->rootObject()->findChild<FXPicker*>();
    ASSERT_TRUE(picker);
    QQuickItem* search = find(*view, "effectSearch");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->hasActiveFocus()); // typing goes straight into the filter

    // One key event per character, the space included, so the filter passes through every shorter
    // text before it reaches the full one.
    for (const char c : std::string("sorv test"))
        QTest::keyClick(view.get(), c);
    EXPECT_EQ(picker->filter(), "sorv test");
    QQuickItem* list = find(*view, "effectList");
    // Two matches are the least this test can work with: Down moves to index 1 and at(1) is read
    // below.
    ASSERT_GE(picker->effects().size(), 2);
    EXPECT_EQ(list->property("count").toInt(), picker->effects().size());
    // The list makes the filtered rows as it lays itself out again.
    QQuickItem* heading = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (heading = find(*view, "effectGroup:Amplifier")) != nullptr; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return heading->isVisible(); }, kPatienceMs));
    EXPECT_GT(heading->height(), 0);
    shoot(*view, "effects-picker-filtered.png");
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();

    // Down marks the second effect; Return loads it and the picker closes.
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    // Copied before Return is pressed, since the picker closes on a successful load and its list
    // should not be read after that.
    const QVariantMap second = picker->effects().at(1).toMap();
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Loading may outlast the key press, so the slot is checked only once the picker has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->pickerSlot() == -1; }, kPatienceMs));
    ASSERT_TRUE(chain().isSlotLoaded(3));
    EXPECT_EQ(chain().slotName(3), second["name"].toString());
}
