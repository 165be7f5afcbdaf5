// The look's QML pieces load from their module on the offscreen platform, follow the theme
// when the vibe changes, and a sheet closes on Escape, saying so once.

#include "look/palette.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QDir>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sorv;

namespace {

QUrl moduleFile(const char* name)
{
    return test::qmlFile("Sorv.Look", "look", name);
}

struct LookQml : ::testing::Test {
    static void SetUpTestSuite() { registerTestQmlLook(); }
    void TearDown() override { registerTestQmlLook().tweaks.setVibe(SorvVibe::calm); }
};

TEST_F(LookQml, EveryFileLoads)
{
    QQmlEngine engine;
    for (const char* file : {"SorvSheetChrome.qml", "SorvSectionHeader.qml", "QXToolButtonStyle.qml", "QXWorkBar.qml"}) {
        SCOPED_TRACE(file);
        QQmlComponent component(&engine, moduleFile(file));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
    }
}

QColor colorOf(const QObject* item, const char* property = "color")
{
    return item ? item->property(property).value<QColor>() : QColor();
}

// Equal at the 8 bits a channel has on screen.
::testing::AssertionResult sameOnScreen(const QColor& shown, const QColor& expected)
{
    const auto close = [](double a, double b) { return std::abs(a - b) <= 1.0 / 255.0 + 1e-9; };
    if (close(shown.redF(), expected.redF()) && close(shown.greenF(), expected.greenF()) &&
        close(shown.blueF(), expected.blueF()) && close(shown.alphaF(), expected.alphaF()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shown.name(QColor::HexArgb).toStdString() << " shown, "
                                         << expected.name(QColor::HexArgb).toStdString() << " expected";
}

TEST_F(LookQml, ChangingTheVibeRecoloursTheSheetChrome)
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    tweaks.setVibe(SorvVibe::calm);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(moduleFile("SorvSheetChrome.qml"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    QQuickItem* sheet = view.rootObject();
    sheet->setProperty("title", "AUDIO");
    QQmlComponent buttonComponent(view.engine(), moduleFile("QXToolButtonStyle.qml"));
    auto* button = qobject_cast<QQuickItem*>(buttonComponent.create());
    ASSERT_TRUE(button) << buttonComponent.errorString().toStdString();
    button->setParentItem(sheet);
    button->setProperty("active", true);
    button->setProperty("text", "REC");
    button->setSize({64, 36});
    button->setY(80);
    view.resize(360, 140);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const auto* header = sheet->findChild<QQuickItem*>("sheetHeader");
    const auto* title = sheet->findChild<QQuickItem*>("sheetTitle");
    const auto* rule = sheet->findChild<QQuickItem*>("sheetRule");
    const auto* close = sheet->findChild<QQuickItem*>("sheetCloseButton");
    const auto* glyph = sheet->findChild<QQuickItem*>("sheetCloseGlyph");
    const auto* label = button->property("contentItem").value<QQuickItem*>();
    for (SorvVibe vibe : {SorvVibe::drive, SorvVibe::meadow, SorvVibe::calm}) {
        SCOPED_TRACE(std::string(rawValue(vibe)));
        tweaks.setVibe(vibe);
        const Palette& p = Palette::of(vibe);
        EXPECT_TRUE(sameOnScreen(colorOf(header), toQColor(p.surface)));
        EXPECT_TRUE(sameOnScreen(colorOf(title), toQColor(p.text)));
        EXPECT_TRUE(sameOnScreen(colorOf(rule), toQColor(p.border)));
        EXPECT_TRUE(sameOnScreen(colorOf(close), toQColor(p.bg)));
        EXPECT_TRUE(sameOnScreen(colorOf(close->property("border").value<QObject*>()), toQColor(p.border)));
        EXPECT_TRUE(sameOnScreen(colorOf(glyph), toQColor(p.text)));
        EXPECT_TRUE(sameOnScreen(colorOf(label), toQColor(p.bg)));
        const QImage shot = view.grabWindow();
        EXPECT_TRUE(sameOnScreen(shot.pixelColor(8, 8), toQColor(p.surface).toRgb()));
        QDir().mkpath(qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots");
        shot.save(qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots/sheet-chrome-" +
                  QString::fromUtf8(rawValue(vibe).data()) + ".png");
    }
}

TEST_F(LookQml, EscapeClosesASheet)
{
    for (const bool presenterAction : {false, true}) {
        SCOPED_TRACE(presenterAction ? "presenter's action" : "dismiss");
        QQuickView view;
        view.setSource(moduleFile("SorvSheetChrome.qml"));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        QQuickItem* sheet = view.rootObject();
        sheet->setProperty("title", "AUDIO");
        if (presenterAction) {
            QJSValue make =
                view.engine()->evaluate("(function (o) { return function () { o.objectName = 'closed' } })");
            const QJSValue action = make.call({view.engine()->newQObject(sheet)});
            QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
            sheet->setProperty("sheetClose", QVariant::fromValue(action));
        }
        QSignalSpy dismissed(sheet, SIGNAL(dismissRequested()));
        QSignalSpy closing(sheet, SIGNAL(closing()));
        view.resize(400, 300);
        view.show();
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(dismissed.count(), presenterAction ? 0 : 1);
        EXPECT_EQ(closing.count(), 1) << "the sheet's haptic hangs on it";
        EXPECT_EQ(sheet->objectName() == "closed", presenterAction);
    }
}

} // namespace
