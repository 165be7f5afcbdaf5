// The controls' views over a session on the offline engine: they load without warnings, answer
// the pointer (moons, the right-click menus, the toolbar) and render each transport state, the
// open moon menu and the spatial panel (written to build/screenshots/recording-*.png).

#include "controls_view.h"
#include "screens/recording/controls/top_bar_model.h"
#include "session_fixture.h"
#include "look/palette.h"
#include "support/gaussian_shadow.h"
#include "support/patience.h"
#include "support/qml_theme.h"
#include "support/qml_warnings.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct ControlsViews : ::testing::Test {
    SessionFixture fx;
    std::unique_ptr<ControlsWindow> window;

    void open(bool minimal, QSize size = {390, 844})
    {
        ControlsQml::instance();
        window = std::make_unique<ControlsWindow>(fx.session.get(), fx.h->engine.get(), size);
        ASSERT_TRUE(window->root) << window->errors().toStdString();
        window->root->setProperty("minimal", minimal);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->view));
        ASSERT_NO_FATAL_FAILURE(window->settle());
    }
    void shoot(const QString& name)
    {
        QTest::qWait(350); // the fades, for the picture
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        const QImage shot = window->view.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(out + "/recording-" + name + ".png"));
    }
    QString presented() const { return window->object("sheetHost")->property("presented").toString(); }
};

TEST_F(ControlsViews, LoadWithoutWarningsInBothLayouts)
{
    for (bool minimal : {true, false}) {
        {
            QmlWarnings warnings;
            open(minimal);
            ASSERT_NO_FATAL_FAILURE(window->settle());
            EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
        }
        window.reset();
    }
}

TEST_F(ControlsViews, TransportStates)
{
    open(true);
    shoot("transport-minimal-fresh");
    window->root->setProperty("minimal", false);
    shoot("transport-full-fresh");

    // A take through the bar's record button, on a device that renders as a running one does
    // (this one renders only when asked, and the shots above took a while).
    fx.h->run(2, 256);
    window->click("transportBar6");
    ASSERT_TRUE(fx.session->take().isOverdubbing());
    fx.record(1.5);
    window->root->setProperty("currentTimeText", "0:01");
    shoot("transport-full-recording");
    window->click("transportBar1");
    ASSERT_FALSE(fx.session->take().isOverdubbing());
    ASSERT_EQ(fx.session->sketch().layerSnapshots.size(), 1u);

    // Play and the loop.
    window->click("transportBar5");
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    window->click("transportBar3");
    EXPECT_TRUE(fx.session->loop().loopActive());
    shoot("transport-full-playing-loop");
    window->root->setProperty("minimal", true);
    shoot("transport-minimal-playing");
    // The cluster's play pauses.
    window->click("clusterPlay");
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    fx.settleSaves();
}

TEST_F(ControlsViews, TheMoonRowSitsSixApartOnAFullWidthGlassCapsuleOverItsShadow)
{
    open(false);
    auto rect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    std::vector<QRectF> row;
    for (const char* name : {"vibeMoon", "inputMoon", "spatialPad", "monitorMoon"}) {
        QQuickItem* item = window->item(name);
        ASSERT_TRUE(item) << name;
        row.push_back(rect(item));
    }
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_DOUBLE_EQ(row[i].left() - row[i - 1].right(), 6.0) << i;

    QQuickItem* glass = window->item("moonGlass");
    ASSERT_TRUE(glass);
    const QRectF capsule = rect(glass);
    EXPECT_DOUBLE_EQ(capsule.left(), 8.0);
    EXPECT_DOUBLE_EQ(capsule.right(), 390.0 - 8.0);
    EXPECT_DOUBLE_EQ(glass->property("radius").toDouble(), capsule.height() / 2);
    for (const QRectF& r : row)
        EXPECT_TRUE(capsule.contains(r)) << r.left();

    // The shadow darkens the background just under the capsule, not far below it.
    ASSERT_NO_FATAL_FAILURE(window->settle());
    const QImage shot = window->view.grabWindow();
    const int x = int(capsule.center().x());
    const QColor under = shot.pixelColor(x, int(capsule.bottom()) + 3);
    const QColor clear = shot.pixelColor(x, int(capsule.bottom()) + 30);
    EXPECT_LT(under.lightness(), clear.lightness());
    shoot("moon-row");
}

TEST_F(ControlsViews, MoonDragCommitsAndTheMenuShows)
{
    fx.tweaks.setExperimentalMode(false);
    fx.tweaks.setVibe(SorvVibe::calm);
    open(false);
    QQuickItem* vibe = window->item("vibeMoon");
    ASSERT_TRUE(vibe);
    // Hold and drag two steps down: the menu shows the third vibe.
    window->drag(vibe, QPoint(0, 88), false);
    QObject* menu = window->object("menuState");
    ASSERT_TRUE(menu->property("active").toBool());
    EXPECT_EQ(menu->property("shownLabel").toString(), "PELLIMAR");
    EXPECT_TRUE(menu->property("hasTriggerCenter").toBool());
    shoot("moon-menu-vibe");
    QTest::mouseRelease(&window->view, Qt::LeftButton, {}, centreOf(vibe) + QPoint(0, 88));
    EXPECT_FALSE(menu->property("active").toBool());
    EXPECT_EQ(fx.tweaks.vibe(), SorvVibe::sorv);

    // A tap steps to the next vibe.
    window->click("vibeMoon");
    EXPECT_EQ(fx.tweaks.vibe(), SorvVibe::meadow);

    // The input moon's menu carries the input's name as its header.
    window->drag(window->item("inputMoon"), QPoint(0, 44), false);
    shoot("moon-menu-input");
    QTest::mouseRelease(&window->view, Qt::LeftButton, {}, centreOf(window->item("inputMoon")) + QPoint(0, 44));
    EXPECT_EQ(fx.h->engine->processor().inputRouting(), InputRouting::summed);
}

TEST_F(ControlsViews, SpatialPanelFollowsThePad)
{
    open(false);
    QQuickItem* pad = window->item("spatialPad");
    ASSERT_TRUE(pad);
    window->drag(pad, QPoint(60, -40), false);
    EXPECT_TRUE(fx.session->pad().joystickActive());
    EXPECT_TRUE(window->root->property("spatialOverlay").value<QQuickItem*>()->property("shown").toBool());
    EXPECT_GT(fx.h->engine->processor().pan(), 0.3f);
    EXPECT_GT(fx.h->engine->processor().distance(), 0.2f);
    shoot("spatial-overlay");
    QTest::mouseRelease(&window->view, Qt::LeftButton, {}, centreOf(pad) + QPoint(60, -40));
    EXPECT_FALSE(fx.session->pad().joystickActive());
}

// The moon menu card's and the spatial panel's wide shadows (radius 24, opacity 0.5) on the
// lightest and the darkest vibe: within 3 levels of the shape blurred, at every distance out from
// their sides, as far as the shadow reaches.
TEST_F(ControlsViews, WideShadowsMatchTheirGaussianInEveryVibe)
{
    SorvTweaks& look = registerTestQmlLook().tweaks;
    const SorvVibe before = look.vibe();
    for (const SorvVibe vibe : {SorvVibe::strata, SorvVibe::waterfall}) {
        const QString name = QString::fromLatin1(rawValue(vibe).data(), qsizetype(rawValue(vibe).size()));
        SCOPED_TRACE(name.toStdString());
        look.setVibe(vibe);
        fx.tweaks.setVibe(vibe);
        open(false);
        const QColor background = toQColor(Palette::of(vibe).bg);
        // Out from the side with room beside it, on the row through the shape's middle.
        const auto measure = [&](const char* shape) {
            QQuickItem* item = window->item(shape);
            ASSERT_TRUE(item) << shape;
            const QRectF area = item->mapRectToScene(item->boundingRect());
            const QImage shot = window->view.grabWindow();
            const int row = int(area.center().y()) + 8;
            const bool right = shot.width() - area.right() > area.left();
            const QPoint first(right ? int(std::ceil(area.right())) : int(std::floor(area.left())) - 1, row);
            const test::ShadowMismatch worst =
                test::worstShadowMismatch(shot, first, QPoint(right ? 1 : -1, 0), 36, background, 24, 0.5);
            EXPECT_LE(worst.levels, 3) << shape << " at " << worst.distance << " px";
        };

        QQuickItem* pad = window->item("spatialPad");
        window->drag(pad, QPoint(60, -40), false);
        shoot("spatial-overlay-" + name);
        measure("spatialPanel");
        QTest::mouseRelease(&window->view, Qt::LeftButton, {}, centreOf(pad) + QPoint(60, -40));

        QQuickItem* moon = window->item("vibeMoon");
        window->drag(moon, QPoint(0, 88), false);
        shoot("moon-menu-vibe-" + name);
        measure("moonMenuCard");
        QTest::mouseRelease(&window->view, Qt::LeftButton, {}, centreOf(moon) + QPoint(0, 88));
        window.reset();
    }
    look.setVibe(before);
}

TEST_F(ControlsViews, AudioSettingsAreReachable)
{
    // Regular width: a toolbar button of their own.
    open(false, {820, 700});
    window->click("topBar.audioSettings");
    EXPECT_EQ(presented(), "audioSettings");
    window->click("topBar.sessionSettings");
    EXPECT_EQ(presented(), "settings");
    shoot("top-bar-regular");

    // Compact: the session settings button's right-click menu; the input moon's right-click too.
    open(false);
    EXPECT_FALSE(window->item("topBar.audioSettings"));
    struct Case {
        const char* source;
    } cases[] = {{"topBar.sessionSettings"}, {"inputMoon"}};
    for (const Case& c : cases) {
        window->object("sheetHost")->setProperty("presented", "");
        window->click(c.source, Qt::RightButton);
        // The menu's item, clicked once the menu's opening transition is over.
        QQuickItem* item = nullptr;
        const auto shownItem = [&] {
            for (QQuickItem* candidate : window->view.contentItem()->findChildren<QQuickItem*>())
                if (candidate->inherits("QQuickMenuItem") && candidate->isVisible() && popupOpened(candidate))
                    return candidate;
            return static_cast<QQuickItem*>(nullptr);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return (item = shownItem()) != nullptr; }, kPatienceMs)) << c.source;
        EXPECT_EQ(item->property("text").toString(), "Audio Settings…");
        if (std::string(c.source) == "inputMoon")
            shoot("input-moon-context-menu");
        QTest::mouseClick(&window->view, Qt::LeftButton, {}, centreOf(item));
        EXPECT_EQ(presented(), "audioSettings") << c.source;
        // The menu has closed before the next one opens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !item->isVisible(); }, kPatienceMs)) << c.source;
    }
    // Share waits for a recorded sketch.
    EXPECT_FALSE(window->item("topBar.share")->property("active").toBool());
    shoot("top-bar-compact");
}

// A name too long for the bar ends in "…", its start in place; the field shows it whole only while
// it is edited (a centred field alone would show the middle, cut at both ends).
TEST_F(ControlsViews, ALongNameEndsInAnEllipsis)
{
    open(false);
    auto* bar = window->root->findChild<TopBarModel*>();
    ASSERT_TRUE(bar);
    const QString name = "Start of a long name " + QString(260, u'm') + " its end";
    bar->setName(name);
    ASSERT_NO_FATAL_FAILURE(window->settle());
    QQuickItem* field = window->item("titleField");
    QQuickItem* shown = window->item("titleShown");
    ASSERT_TRUE(field && shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->property("text").toString(), name);
    EXPECT_TRUE(shown->property("truncated").toBool());
    EXPECT_EQ(shown->property("elide").toInt(), int(Qt::ElideRight));
    EXPECT_EQ(field->property("color").value<QColor>().alpha(), 0) << "the field draws no second copy";
    shoot("top-bar-long-name");

    // Editing shows the field's own text, and the name stays whole.
    window->click("titleField");
    ASSERT_NO_FATAL_FAILURE(window->settle());
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_GT(field->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(field->property("text").toString(), name);
}

} // namespace
