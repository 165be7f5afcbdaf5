// Every kit QML file loads without a warning; the controls answer synthetic input; the gallery of
// all of them renders in two vibes (written to build/screenshots/kit-*.png); and every text the
// app's QML shows from a bound value is plain text.

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "kit/sketch_preview_item.h"
#include "look/palette.h"
#include "support/gaussian_shadow.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sorv;

namespace {

struct KitQml : ::testing::Test {
    static inline Haptics* haptics = nullptr;
    static inline QtKitScheduler* scheduler = nullptr;
    static void SetUpTestSuite()
    {
        registerTestQmlLook();
        haptics = new Haptics;
        scheduler = new QtKitScheduler;
        static KitServices services(*haptics, *scheduler);
        provideKitToQml(services);
    }
    static QUrl file(const QString& name) { return test::qmlFile("Sorv.Kit", "kit", name); }
};

TEST_F(KitQml, EveryFileLoadsWithoutWarnings)
{
    const QString src = qEnvironmentVariable("SORV_SOURCE_DIR");
    QQmlEngine engine;
    for (const QString& name : QDir(src + "/src/kit").entryList({"*.qml"})) {
        SCOPED_TRACE(name.toStdString());
        const test::QmlCreation created = test::createQml(engine, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

SorvRecording demoSketch()
{
    SorvRecording sketch;
    sketch.id = QUuid::createUuid();
    sketch.lengthSamples = 288000;
    sketch.sampleRate = 48000;
    sketch.vibe = SorvVibe::sorv;
    const struct {
        std::int64_t start, length;
        int strokes;
        double phase;
    } layers[] = {{0, 288000, 120, 0.4}, {48000, 144000, 90, 1.9}, {144000, 144000, 90, 3.3}};
    for (const auto& l : layers) {
        WaveformLayer layer;
        layer.startSample = l.start;
        layer.lengthSamples = l.length;
        layer.sampleRate = 48000;
        std::vector<WaveformStroke> strokes;
        for (int k = 0; k < l.strokes; ++k) {
            const double t = double(k) / (l.strokes - 1);
            strokes.push_back({float(std::min(
                1.0, std::abs(std::sin(9 * t + l.phase)) * (0.35 + 0.65 * std::abs(std::sin(2.2 * t + l.phase)))))});
        }
        layer.strokes = std::move(strokes);
        sketch.layerSnapshots.push_back(layer);
    }
    sketch.waveform = {0.5f};
    return sketch;
}

struct Gallery {
    QQuickView view;
    QQuickItem* root = nullptr;
    explicit Gallery(const QUrl& url)
    {
        view.setSource(url);
        root = view.rootObject();
        if (root) {
            root->setProperty("sketch", QVariant::fromValue(demoSketch()));
            view.resize(int(root->width()), int(root->height()));
        }
        view.show();
    }
};

TEST_F(KitQml, GalleryInTwoVibes)
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    for (const auto& [vibe, name] : {std::pair{SorvVibe::sorv, "sorv"}, std::pair{SorvVibe::meadow, "meadow"}}) {
        tweaks.setVibe(vibe);
        Gallery gallery(file("KitGallery.qml"));
        ASSERT_TRUE(gallery.root) << gallery.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.view));
        ASSERT_TRUE(test::nextFrame(gallery.view));
        const QImage shot = gallery.view.grabWindow();
        ASSERT_FALSE(shot.isNull());
        // The background follows the vibe.
        EXPECT_EQ(shot.pixelColor(4, shot.height() - 4).rgb(), toQColor(Palette::of(vibe).bg).rgb());
        EXPECT_TRUE(shot.save(out + QStringLiteral("/kit-gallery-%1.png").arg(name)));
    }
    tweaks.setVibe(SorvVibe::sorv);
}

// The wordmark paints its letters with the accent at the bottom and the soft accent at the top,
// and with shine a soft-accent glow around them; written to build/screenshots/kit-wordmark.png.
TEST_F(KitQml, WordmarkFadesFromAccentToSoftAccentAndGlowsWithShine)
{
    const Palette& palette = Palette::of(SorvVibe::sorv);
    registerTestQmlLook().tweaks.setVibe(SorvVibe::sorv);
    const test::TempDir dir;
    const QString qml = dir.path() + "/WordmarkOnBlack.qml";
    ASSERT_TRUE(test::writeFile(qml, "import QtQuick\nimport Sorv.Kit\nRectangle { width: 120; height: 60; color: 'black'\n"
                                     "  property alias shine: mark.shine\n"
                                     "  SorvWordmark { id: mark; anchors.centerIn: parent } }\n"));
    const auto shot = [&](double shine) {
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(qml));
        if (!view.rootObject())
            return QImage();
        view.rootObject()->setProperty("shine", shine);
        view.resize(120, 60);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return QImage();
        // Once the shine's easing has brought the wordmark's model to it.
        const QObject* model = nullptr;
        for (const QObject* object : view.rootObject()->findChildren<QObject*>())
            if (object->inherits("sorv::WordmarkModel"))
                model = object;
        if (!model ||
            !QTest::qWaitFor([&] { return model->property("shine").toDouble() == shine; }, sorv::test::kPatienceMs))
            return QImage();
        return view.grabWindow();
    };
    const QImage plain = shot(0), shining = shot(1);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(shining.isNull());
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    shining.scaled(shining.size() * 4).save(out + "/kit-wordmark.png");

    // The lettering's rows, top to bottom: the first lit row leans to the soft accent, the last to
    // the accent.
    const auto distance = [](QColor a, Rgba rgba) {
        const QColor b = toQColor(rgba);
        return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) + std::abs(a.blueF() - b.blueF());
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (qGray(plain.pixel(x, y)) > 40) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    // The brightest pixel of a row, clear of the letters' soft edges.
    const auto brightest = [&](int y) {
        QColor best = Qt::black;
        for (int x = 0; x < plain.width(); ++x)
            if (qGray(plain.pixel(x, y)) > qGray(best.rgb()))
                best = plain.pixelColor(x, y);
        return best;
    };
    const QColor topColour = brightest(top + 1), bottomColour = brightest(bottom - 1);
    ASSERT_GE(top, 0) << "no letters drawn";
    EXPECT_LT(distance(topColour, palette.accentSoft), distance(topColour, palette.accent));
    EXPECT_LT(distance(bottomColour, palette.accent), distance(bottomColour, palette.accentSoft));

    // Three pixels above the letters: black without shine, lit with it.
    int lit = 0;
    for (int x = 0; x < plain.width(); ++x) {
        EXPECT_EQ(qGray(plain.pixel(x, top - 3)), 0) << x;
        lit += qGray(shining.pixel(x, top - 3)) > 8;
    }
    EXPECT_GT(lit, 20);
}

// A card's shadow measured beside it on white: as dark at each distance from the card's side as
// the card blurred by the radius (a Gaussian of deviation radius / 2) at the shadow's opacity, out
// to the whole radius and beyond, with no steps; moved down by its offset.
TEST_F(KitQml, ACardShadowIsTheCardBlurred)
{
    const test::TempDir dir;
    const QString qml = dir.path() + "/CardOnWhite.qml";
    ASSERT_TRUE(test::writeFile(qml, "import QtQuick\nimport Sorv.Kit\nRectangle { width: 240; height: 200; color: 'white'\n"
                                     "  Rectangle { x: 60; y: 60; width: 120; height: 60; color: 'white'\n"
                                     "    SorvShadow { strength: 0.55; blur: 12; offsetY: 4 } } }\n"));
    QQuickView view;
    view.setSource(QUrl::fromLocalFile(qml));
    ASSERT_TRUE(view.rootObject());
    view.resize(240, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grabWindow();
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    shot.scaled(shot.size() * 2).save(out + "/kit-card-shadow.png");
    // How dark the white is `d` px right of the card's side, on the row through its middle (4 px
    // down with the shadow); and the same above the card, where the offset leaves less.
    const auto darkness = [&](int x, int y) { return 1.0 - qGray(shot.pixel(x, y)) / 255.0; };
    const auto expected = [](double d) { return 0.55 * 0.5 * std::erfc(d / (6.0 * std::sqrt(2.0))); };
    for (int d = 1; d <= 18; ++d) {
        SCOPED_TRACE(d);
        const double seen = darkness(180 + d - 1, 94);
        // Each of the stacked copies' opacities is rounded to 1/255.
        EXPECT_NEAR(seen, expected(d - 0.5), 0.03);
        if (d <= 12) {
            EXPECT_GT(seen, 0.003) << "the shadow ends before its radius";
        }
    }
    EXPECT_NEAR(darkness(120, 60 - 3), expected(3 + 4 - 0.5), 0.02);
    EXPECT_NEAR(darkness(120, 120 + 3), expected(-0.5), 0.03);
}

// A wide shadow (the moon menu card's and the spatial panel's: radius 24, opacity 0.5, 8 down)
// on white and on the lightest and the darkest vibe's background: within 3 levels of the card
// blurred at every distance out from its sides, above it where the offset leaves less, and below
// it where it leaves more. Its faint outer reach is there too, where a stack of translucent copies
// of the card rounded it away.
TEST_F(KitQml, AWideShadowMatchesItsGaussianOnEveryBackground)
{
    const test::TempDir dir;
    const struct {
        const char* name;
        QColor background;
    } cases[] = {
        {"white", Qt::white},
        {"strata", toQColor(Palette::of(SorvVibe::strata).bg)},
        {"waterfall", toQColor(Palette::of(SorvVibe::waterfall).bg)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString qml = dir.path() + "/WideShadow.qml";
        ASSERT_TRUE(test::writeFile(
            qml,
            QStringLiteral("import QtQuick\nimport Sorv.Kit\nRectangle { width: 400; height: 360; color: '%1'\n"
                           "  Rectangle { x: 80; y: 80; width: 240; height: 180; radius: 24; color: 'white'\n"
                           "    SorvShadow { radius: 24; strength: 0.5; blur: 24; offsetY: 8 } } }\n")
                .arg(c.background.name())
                .toUtf8()));
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(qml));
        ASSERT_TRUE(view.rootObject());
        view.resize(400, 360);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.grabWindow();
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        shot.save(out + QStringLiteral("/kit-wide-shadow-%1.png").arg(c.name));
        const struct {
            const char* side;
            QPoint firstOutside, step;
            double edgeOut; // where the offset puts the shadow's own edge
        } sides[] = {
            {"right", {320, 178}, {1, 0}, 0},
            {"left", {79, 178}, {-1, 0}, 0},
            {"above", {200, 79}, {0, -1}, -8},
            {"below", {200, 260}, {0, 1}, 8},
        };
        for (const auto& s : sides) {
            SCOPED_TRACE(s.side);
            // Out past the whole reach (1.5 radii beyond the shadow's edge).
            const test::ShadowMismatch worst =
                test::worstShadowMismatch(shot, s.firstOutside, s.step, 44, c.background, 24, 0.5, s.edgeOut);
            EXPECT_LE(worst.levels, 3) << "at " << worst.distance << " px";
        }
    }
}

// A sketch imported from a file has only its overview (no takes yet): its card still shows it.
TEST_F(KitQml, ASketchWithOnlyAnOverviewIsPainted)
{
    SorvRecording imported;
    imported.lengthSamples = 96000;
    imported.sampleRate = 48000;
    for (int i = 0; i < 96; ++i)
        imported.waveform.push_back(0.1f + 0.3f * float(std::abs(std::sin(i * 0.3))));
    const auto painted = [](const SorvRecording& sketch) {
        SketchPreviewItem item;
        item.setSize({240, 32});
        item.setBaseColor(Qt::white);
        item.setSketch(QVariant::fromValue(sketch));
        QImage image(240, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                marked += qAlpha(image.pixel(x, y)) > 0;
        return marked;
    };
    EXPECT_GT(painted(imported), 240 * 32 / 20);
    imported.waveform.clear();
    EXPECT_EQ(painted(imported), 0);
}

// SAVE A COPY… opens a save dialog in the Music folder proposing the sketch's title; its Save
// writes the copy there.
TEST_F(KitQml, SaveACopyGoesThroughASaveDialogWhereTheFileBelongs)
{
    test::TempDir dir;
    const QString music = QDir::homePath() + "/Music";
    QDir().mkpath(music);
    const QString source = dir.file("0b5e6d62.wav");
    ASSERT_TRUE(test::writeFile(source, QByteArray(4096, 'a')));
    QQuickView view;
    view.setSource(file("QXShareSheet.qml"));
    QQuickItem* sheet = view.rootObject();
    ASSERT_TRUE(sheet) << view.errors().value(0).toString().toStdString();
    sheet->setProperty("urls", QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(source)}));
    sheet->setProperty("fileTitle", "Morning riff");
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QQuickItem* save = test::findItem(view.contentItem(), "shareSheet.save");
    ASSERT_TRUE(save);
    test::clickCentre(&view, save);
    QQuickItem* name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = test::findItem(view.contentItem(), "fileNameTextField")) &&
                                             name->isVisible(); }, sorv::test::kPatienceMs));
    EXPECT_EQ(name->property("text").toString(), "Morning riff.wav");
    QObject* dialog = sheet->findChild<QObject*>("saveCopyDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(music));
    QQuickItem* button = test::findButton(view.contentItem(), "Save");
    ASSERT_TRUE(button) << "the dialog has no Save button";
    EXPECT_FALSE(test::findButton(view.contentItem(), "Open"));
    // Clicked once the dialog's opening transition is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::popupOpened(button); }, sorv::test::kPatienceMs));
    test::clickCentre(&view, button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(music + "/Morning riff.wav"); }, sorv::test::kPatienceMs));
    EXPECT_EQ(test::readFile(music + "/Morning riff.wav"), test::readFile(source));
    QQuickItem* outcome = test::findItem(view.contentItem(), "shareSheetOutcome");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->property("text").toString(), "");
}

TEST_F(KitQml, ControlsAnswerThePointer)
{
    Gallery gallery(file("KitGallery.qml"));
    ASSERT_TRUE(gallery.root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.view));

    // A drag on the pad moves the values and they stay after the release.
    auto* joy = gallery.root->property("joystick").value<QQuickItem*>();
    ASSERT_TRUE(joy);
    const QPointF centre = joy->mapToScene(QPointF(joy->width() / 2, joy->height() / 2));
    QTest::mousePress(&gallery.view, Qt::LeftButton, {}, centre.toPoint());
    QTest::mouseMove(&gallery.view, (centre + QPointF(-40, 0)).toPoint());
    QTest::mouseRelease(&gallery.view, Qt::LeftButton, {}, (centre + QPointF(-40, 0)).toPoint());
    EXPECT_LT(joy->property("xValue").toDouble(), 0.6);

    // A segment tap selects with a haptic.
    auto* seg = gallery.root->property("segmented").value<QQuickItem*>();
    const int ticks = haptics->selectionCount();
    const QPointF third = seg->mapToScene(QPointF(seg->width() * 5 / 6, seg->height() / 2));
    QTest::mouseClick(&gallery.view, Qt::LeftButton, {}, third.toPoint());
    EXPECT_EQ(seg->property("selection").toInt(), 2);
    EXPECT_EQ(haptics->selectionCount(), ticks + 1);
    // Keys move it back.
    QTest::keyClick(&gallery.view, Qt::Key_Home);
    EXPECT_EQ(seg->property("selection").toInt(), 0);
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

TEST_F(KitQml, ChangingTheVibeRecoloursTheSheetChrome)
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    tweaks.setVibe(SorvVibe::calm);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(file("SorvSheetChrome.qml"));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    QQuickItem* sheet = view.rootObject();
    sheet->setProperty("title", "AUDIO");
    QQmlComponent buttonComponent(view.engine(), test::qmlFile("Sorv.Look", "look", "QXToolButtonStyle.qml"));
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
    const auto* close = sheet->findChild<QQuickItem*>("sheetCloseFace");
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

// A sheet closes by Escape, or by its close button that Tab reaches (ringed) and Return or Space
// presses; each way says so once and runs the presenter's action when there is one. A frame that
// can't close is no stop for Tab and answers none of them.
TEST_F(KitQml, ASheetClosesByEscapeOrItsCloseButtonFromTheKeyboard)
{
    const struct {
        const char* way;
        bool tab;
        Qt::Key key;
    } ways[] = {
        {"Escape", false, Qt::Key_Escape},
        {"Tab, Return", true, Qt::Key_Return},
        {"Tab, Space", true, Qt::Key_Space},
    };
    for (const auto& way : ways)
        for (const bool closable : {true, false})
            for (const bool presenterAction : {false, true}) {
                SCOPED_TRACE(std::string(way.way) + (closable ? "" : ", not closable") +
                             (presenterAction ? ", presenter's action" : ", dismiss"));
                QQuickView view;
                view.setSource(file("SorvSheetChrome.qml"));
                ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
                QQuickItem* sheet = view.rootObject();
                sheet->setProperty("title", "AUDIO");
                sheet->setProperty("closable", closable);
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
                auto* close = sheet->findChild<QQuickItem*>("sheetCloseButton");
                ASSERT_TRUE(close);
                if (way.tab) {
                    QTest::keyClick(&view, Qt::Key_Tab);
                    EXPECT_EQ(close->hasActiveFocus(), closable) << "Tab and the close button";
                    auto* ring = close->findChild<QQuickItem*>("focusRing");
                    EXPECT_EQ(ring && ring->isVisible(), closable) << "the close button's ring";
                }
                QTest::keyClick(&view, way.key);
                QCoreApplication::processEvents();
                EXPECT_EQ(closing.count(), closable ? 1 : 0) << "the sheet's haptic hangs on it";
                EXPECT_EQ(dismissed.count(), closable && !presenterAction ? 1 : 0);
                EXPECT_EQ(sheet->objectName() == "closed", closable && presenterAction);
            }
}

// The keyboard's focus shows as a ring only where the keyboard put it: a click leaves the
// segmented control focused without one; Tab rings the next control, a transport button that
// Return presses; Shift+Tab brings the ring back to the segmented control. Written to
// build/screenshots/kit-focus-ring.png.
TEST_F(KitQml, AFocusRingShowsOnlyWhereTheKeyboardPutTheFocus)
{
    Gallery gallery(file("KitGallery.qml"));
    ASSERT_TRUE(gallery.root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.view));
    auto* seg = gallery.root->property("segmented").value<QQuickItem*>();
    auto* button = gallery.root->property("transport").value<QQuickItem*>();
    ASSERT_TRUE(seg && button);
    const auto ringed = [](QQuickItem* item) {
        auto* ring = item->findChild<QQuickItem*>(QStringLiteral("focusRing"));
        return ring && ring->isVisible();
    };

    QTest::mouseClick(&gallery.view, Qt::LeftButton, {}, seg->mapToScene(QPointF(10, seg->height() / 2)).toPoint());
    EXPECT_TRUE(seg->hasActiveFocus());
    EXPECT_FALSE(ringed(seg)) << "a click showed the keyboard's ring";

    // Tab walks on through the gallery's controls (the pad takes the focus too) to the button.
    for (int i = 0; i < 10 && !button->hasActiveFocus(); ++i)
        QTest::keyClick(&gallery.view, Qt::Key_Tab);
    ASSERT_TRUE(button->hasActiveFocus());
    EXPECT_TRUE(ringed(button));
    EXPECT_FALSE(ringed(seg));
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    EXPECT_TRUE(gallery.view.grabWindow().save(out + "/kit-focus-ring.png"));
    QTest::keyClick(&gallery.view, Qt::Key_Return);
    EXPECT_EQ(gallery.root->property("transportPresses").toInt(), 1);

    for (int i = 0; i < 10 && !seg->hasActiveFocus(); ++i)
        QTest::keyClick(&gallery.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(seg->hasActiveFocus());
    EXPECT_TRUE(ringed(seg));
    EXPECT_FALSE(ringed(button));
}

} // namespace

// Every text item of the app's QML that shows a bound value (a name, a title, a file name, a
// handle, a post, a plug-in's name: any of them may come from outside) draws it as plain text.
// A Text's default guesses rich text from the string itself, so a name such as "<h1>…" would be a
// heading. A text bound to a literal string alone is left as it is.
TEST(AppQml, EveryTextShowingABoundValueIsPlainText)
{
    const QRegularExpression opening(QStringLiteral(R"(^(\s*)(?:\w+\s*:\s*)?(?:Text|Label)\s*\{\s*$)"));
    const QRegularExpression literal(QStringLiteral(R"(^(qsTr\()?"[^"\\]*"\)?;?$)"));
    QStringList missing;
    QDirIterator files(qEnvironmentVariable("SORV_SOURCE_DIR") + "/src", {"*.qml"}, QDir::Files,
                       QDirIterator::Subdirectories);
    int texts = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch open = opening.match(lines[i]);
            if (!open.hasMatch())
                continue;
            ++texts;
            // The block's own properties, one level in.
            const QString inner = open.captured(1) + QStringLiteral("    ");
            const QRegularExpression property("^" + QRegularExpression::escape(inner) + R"((\w+)\s*:\s*(.*)$)");
            int depth = 1;
            bool plain = false, rootWithoutText = open.captured(1).isEmpty();
            QString bound;
            for (qsizetype j = i + 1; j < lines.size() && depth > 0; ++j) {
                if (depth == 1) {
                    const QRegularExpressionMatch p = property.match(lines[j]);
                    if (p.hasMatch() && p.captured(1) == "textFormat")
                        plain = p.captured(2).trimmed() == "Text.PlainText";
                    if (p.hasMatch() && p.captured(1) == "text")
                        bound = p.captured(2).trimmed();
                }
                depth += int(lines[j].count('{')) - int(lines[j].count('}'));
            }
            const bool shown = bound.isEmpty() ? rootWithoutText : !literal.match(bound).hasMatch();
            if (shown && !plain)
                missing.append(QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(i + 1));
        }
    }
    EXPECT_GT(texts, 100) << "no QML read from " << qEnvironmentVariable("SORV_SOURCE_DIR").toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "not Text.PlainText: " << missing.join(", ").toStdString();
}
