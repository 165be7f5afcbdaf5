// The showcase's views offscreen: every file loads without a warning, the demo screen's tabs
// and the catalogue answer the pointer, and each renders to build/screenshots/ (every tab; the
// catalogue in every vibe).

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "look/palette.h"
#include "screens/showcase/demo_controller.h"
#include "screens/showcase/design_catalogue.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sorv;

namespace {

// Loads the showcase's QML in real windows, sends it mouse and key events, and checks the result
// on the controllers that the root items expose as properties. The suite's setup registers the
// look and the kit services once, before any view loads. Haptics and tweaks are therefore shared
// by the tests: tap counts are compared with an earlier reading, and tests set the vibe they
// depend on. Most steps wait for exposure or a rendered frame first, since a window shown but not
// yet drawn has nothing to grab.
struct ShowcaseQml : ::testing::Test {
    static inline Haptics* haptics = nullptr;

    static void SetUpTestSuite()
    {
        registerTestQmlLook();
        haptics = new Haptics;
        // Statics are destroyed in reverse order at exit, so the services go before the scheduler
        // they were given, and both outlast the windows the tests open.
        static QtKitScheduler scheduler;
        static KitServices services(*haptics, scheduler);
        provideKitToQml(services);
    }
    static QUrl file(const QString& name) { return test::qmlFile("Sorv.Showcase", "screens/showcase", name); }
    // Tests write a tweak through one call and read it through another, so this relies on repeated
    // registration handing back the same tweaks.
    static SorvTweaks& tweaks() { return registerTestQmlLook().tweaks; }
    static QString shots()
    {
        // SORV_BINARY_DIR has to be set, as the path is built on it without a fallback. mkpath
        // also succeeds when the folder exists, so repeated calls are fine.
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        return out;
    }
};

// A view shown at a fixed size. The root follows the window's size, so the size passed in is the
// one the layout gets. If the file fails to load, root is null, and find() dereferences it; tests
// assert root before anything else.
struct Window {
    QQuickView view;
    QQuickItem* root = nullptr;
    Window(const QUrl& url, QSize size)
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(url);
        root = view.rootObject();
        view.resize(size);
        view.show();
    }
    // Searches the whole object tree by objectName and gives null when nothing matches, so
    // renaming an item in QML breaks the lookup here.
    QQuickItem* find(const char* name) const { return root->findChild<QQuickItem*>(name); }
    void click(QQuickItem* item) { test::clickCentre(&view, item); }
};

TEST_F(ShowcaseQml, EveryFileLoadsWithoutWarnings)
{
    const QString src = qEnvironmentVariable("SORV_SOURCE_DIR");
    QQmlEngine engine;
    // Views that need their controller are loaded through the screens that hand it over.
    const QStringList needsOwner = {"DemoPreviewTab.qml",         "DemoTweaksTab.qml",   "TweakSliderRow.qml",
                                    "DemoDesignTab.qml",          "DemoRenameSheet.qml", "DesignTokenSections.qml",
                                    "DesignComponentSections.qml"};
    // The folder is listed at run time, so a new QML file is checked without being added here,
    // unless it needs its controller and belongs in needsOwner.
    for (const QString& name : QDir(src + "/src/screens/showcase").entryList({"*.qml"})) {
        if (needsOwner.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        const test::QmlCreation created = test::createQml(engine, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(ShowcaseQml, DemoTabsRenderAndAnswer)
{
    // The background pixel below is compared with this vibe's palette, and an earlier test may
    // have left another vibe set.
    tweaks().setVibe(SorvVibe::sorv);
    Window w(file("DemoView.qml"), {560, 960});
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    auto* demo = w.root->property("demo").value<DemoController*>();
    ASSERT_TRUE(demo);

    // The canvas drives the sweep by itself.
    QTRY_VERIFY_WITH_TIMEOUT(demo->playheadFrac() > 0.0, sorv::test::kPatienceMs);
    ASSERT_TRUE(test::nextFrame(w.view));
    const QImage preview = w.view.grabWindow();
    EXPECT_EQ(preview.pixelColor(3, preview.height() - 75).rgb(), toQColor(Palette::sorv().bg).rgb());
    EXPECT_TRUE(preview.save(shots() + "/showcase-demo-preview.png"));

    // The restart button puts the cursor back.
    QTRY_VERIFY_WITH_TIMEOUT(demo->playheadFrac() > 0.1, sorv::test::kPatienceMs);
    w.click(w.find("restartButton"));
    EXPECT_LT(demo->playheadFrac(), 0.05);

    // Tweaks: RESET after a change, with its haptic.
    w.root->setProperty("currentTab", 1);
    // Both values differ from those RESET must bring back (222 against 64, 11 against 6), so the
    // checks can't pass on untouched defaults.
    tweaks().setSpringK(222);
    demo->setTweakSweepDurationSec(11);
    ASSERT_TRUE(test::nextFrame(w.view));
    EXPECT_TRUE(w.view.grabWindow().save(shots() + "/showcase-demo-tweaks.png"));
    // The haptics object is shared by the whole suite, so only the difference from this reading
    // counts.
    const int taps = haptics->softImpactCount();
    w.click(w.find("resetButton"));
    EXPECT_EQ(haptics->softImpactCount(), taps + 1);
    EXPECT_EQ(tweaks().springK(), 64.0f);
    EXPECT_EQ(demo->tweakSweepDurationSec(), 6.0);

    // The experimental switch is the kit's ON/OFF row; a click flips the tweak, with no haptic.
    QQuickItem* experimental = w.find("experimentalSwitch");
    ASSERT_TRUE(experimental);
    EXPECT_EQ(experimental->property("label").toString(), "Experimental vibes");
    // Two clicks, on and then off, so the switch starts from off and the shared tweak ends as it
    // began.
    for (const bool on : {true, false}) {
        w.click(experimental);
        EXPECT_EQ(tweaks().experimentalMode(), on);
        EXPECT_EQ(experimental->property("checked").toBool(), on);
    }
    EXPECT_EQ(haptics->softImpactCount(), taps + 1);

    // Design.
    w.root->setProperty("currentTab", 2);
    ASSERT_TRUE(test::nextFrame(w.view));
    EXPECT_TRUE(w.view.grabWindow().save(shots() + "/showcase-demo-design.png"));

    // Rename through the sheet: typed text, trimmed on Enter.
    w.root->setProperty("currentTab", 0);
    demo->beginRename();
    QQuickItem* field = nullptr;
    // The field may not exist right after beginRename(), so it is looked up again while events
    // run, until it appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (field = w.find("nameField")) != nullptr; }, sorv::test::kPatienceMs));
    // Key events go to the window, which passes them to the item with active focus.
    field->forceActiveFocus();
    // Selects the old name, so the typed text replaces it instead of joining it. The blanks around
    // "Tide pool" are dropped on Enter and the inner one stays.
    QTest::keyClick(&w.view, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("  Tide pool "))
        QTest::keyClick(&w.view, c);
    // Grabbed before Return, which ends the renaming.
    EXPECT_TRUE(w.view.grabWindow().save(shots() + "/showcase-demo-rename.png"));
    QTest::keyClick(&w.view, Qt::Key_Return);
    EXPECT_FALSE(demo->isRenaming());
    EXPECT_EQ(demo->name(), QStringLiteral("Tide pool"));

    // As the app's root nothing presented it: the close button leaves it where it is.
    QSignalSpy dismiss(w.root, SIGNAL(dismissRequested()));
    w.click(w.find("sheetCloseButton"));
    EXPECT_EQ(dismiss.count(), 1);
    EXPECT_TRUE(w.root->isVisible());
}

// The vibe picker's segment labels, in order.
QList<QQuickItem*> segmentLabels(QQuickItem* picker)
{
    QList<QQuickItem*> labels;
    // Walks the visual children, since items made by a repeater needn't be found through the
    // QObject tree. It is a std::function so that the lambda can call itself by name.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "segmentLabel")
            labels.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    // A missing picker gives an empty list, which the callers' check for seven labels then
    // reports.
    if (picker)
        collect(picker);
    return labels;
}

// The vibe picker's seven labels in a window `width` wide: each within its segment, all of them
// on as many lines.
void expectEvenVibeLabels(int width)
{
    Window w(ShowcaseQml::file("DemoView.qml"), {width, 844});
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    w.root->setProperty("currentTab", 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    ASSERT_TRUE(test::nextFrame(w.view));
    const QList<QQuickItem*> labels = segmentLabels(w.find("vibePicker"));
    ASSERT_EQ(labels.size(), 7);
    // Every label's line count is gathered before the comparison, so one failure message shows
    // them all.
    QStringList lines;
    for (QQuickItem* label : labels) {
        lines << QStringLiteral("%1: %2").arg(label->property("text").toString()).arg(label->property("lineCount").toInt());
        EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
    }
    for (QQuickItem* label : labels)
        EXPECT_EQ(label->property("lineCount"), labels.front()->property("lineCount"))
            << width << " px: " << lines.join(", ").toStdString();
    EXPECT_TRUE(w.view.grabWindow().save(ShowcaseQml::shots() + QStringLiteral("/showcase-demo-tweaks-%1.png").arg(width)));
}

// Seven vibes in a narrow window: every segment's label stays inside its segment, and all of them
// take as many lines. As the app's root the screen has nothing to close: its close button shows
// dimmed and does nothing.
TEST_F(ShowcaseQml, SevenVibesFitTheirSegmentsAndTheRootsCloseIsDimmed)
{
    tweaks().setExperimentalMode(true);
    tweaks().setVibe(SorvVibe::sorv);
    // An ASSERT inside the helper only returns from the helper; this wrapper makes it stop the
    // test as well.
    for (const int width : {420, 600})
        ASSERT_NO_FATAL_FAILURE(expectEvenVibeLabels(width));
    Window w(file("DemoView.qml"), {390, 844});
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    w.root->setProperty("closable", false);
    w.root->setProperty("currentTab", 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    ASSERT_TRUE(test::nextFrame(w.view));
    QQuickItem* picker = w.find("vibePicker");
    ASSERT_TRUE(picker);
    const QList<QQuickItem*> labels = segmentLabels(picker);
    ASSERT_EQ(labels.size(), 7);
    for (QQuickItem* label : labels) {
        SCOPED_TRACE(label->property("text").toString().toStdString());
        // Half a pixel of slack allows for fractional text measurements.
        EXPECT_LE(label->property("contentWidth").toDouble(), label->width() + 0.5);
        EXPECT_LE(label->property("contentHeight").toDouble(), label->height() + 0.5);
        EXPECT_FALSE(label->property("truncated").toBool());
        EXPECT_EQ(label->property("lineCount"), labels.front()->property("lineCount"));
    }
    EXPECT_TRUE(w.view.grabWindow().save(shots() + "/showcase-demo-tweaks-seven-vibes.png"));

    // One spy covers both ways of closing, the click and Escape; neither may ask for a dismissal.
    QSignalSpy dismiss(w.root, SIGNAL(dismissRequested()));
    QQuickItem* close = w.find("sheetCloseButton");
    ASSERT_TRUE(close);
    EXPECT_LT(close->opacity(), 0.5);
    w.click(close);
    QTest::keyClick(&w.view, Qt::Key_Escape);
    EXPECT_EQ(dismiss.count(), 0);
    EXPECT_TRUE(w.root->isVisible());
    // The tweaks outlive this test, so the mode is put back for those that follow.
    tweaks().setExperimentalMode(false);
}

TEST_F(ShowcaseQml, CatalogueInEveryVibe)
{
    for (SorvVibe vibe : kAllSorvVibes) {
        tweaks().setVibe(vibe);
        // The window is built after the vibe is set and closed at the end of each round, so each
        // vibe gets a newly loaded sheet.
        Window w(file("DesignSystemSheet.qml"), {480, 1920});
        ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
        ASSERT_TRUE(test::nextFrame(w.view));
        const QImage shot = w.view.grabWindow();
        // A point near the bottom left corner, where bare background is expected, shows that the
        // sheet took this vibe's palette.
        EXPECT_EQ(shot.pixelColor(3, shot.height() - 4).rgb(), toQColor(Palette::of(vibe).bg).rgb());
        EXPECT_TRUE(shot.save(shots() +
                              QStringLiteral("/showcase-catalogue-%1.png")
                                  .arg(QString::fromLatin1(rawValue(vibe).data(), rawValue(vibe).size()))));
    }
    // Puts the shared vibe back after the loop has left it on the last one.
    tweaks().setVibe(SorvVibe::sorv);
}

TEST_F(ShowcaseQml, CatalogueControlsAnswerThePointer)
{
    Window w(file("DesignSystemSheet.qml"), {480, 1920});
    ASSERT_TRUE(w.root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    auto* sheet = w.root->property("catalogue").value<DesignCatalogue*>();
    ASSERT_TRUE(sheet);

    w.click(w.find("infoButton"));
    EXPECT_TRUE(sheet->openInfo());
    QTRY_VERIFY_WITH_TIMEOUT(w.find("infoPanel")->isVisible(), sorv::test::kPatienceMs);

    // A drag on the joystick moves the values and the read-out follows them.
    auto* joy = w.root->findChild<QQuickItem*>("joystickReadout");
    auto* pad = w.root->findChild<QObject*>("demoJoystick");
    ASSERT_TRUE(joy && pad);
    auto* padItem = qobject_cast<QQuickItem*>(pad);
    // Mouse events are given in window coordinates, so the pad's centre is mapped from its own.
    const QPointF centre = padItem->mapToScene(QPointF(padItem->width() / 2, padItem->height() / 2));
    QTest::mousePress(&w.view, Qt::LeftButton, {}, centre.toPoint());
    QTest::mouseMove(&w.view, (centre + QPointF(40, -30)).toPoint());
    // Read while the button is still down. The drag went 40 to the right, so x must be clearly
    // positive, and the text starts with a plus sign.
    EXPECT_GT(sheet->joyX(), 0.1f);
    EXPECT_EQ(joy->property("text").toString(), sheet->joystickReadout());
    EXPECT_TRUE(sheet->joystickReadout().startsWith("x +"));
    QTest::mouseRelease(&w.view, Qt::LeftButton, {}, (centre + QPointF(40, -30)).toPoint());
}

} // namespace
