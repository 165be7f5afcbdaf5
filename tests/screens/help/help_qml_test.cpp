// The help screens offscreen: every file loads without a warning; the help screen's rows reach
// the stores, the training sheet's reveal scrolls until the user does, GOT IT answers; and the
// three screens render in two vibes to build/screenshots/.

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "look/palette.h"
#include "screens/help/help_controller.h"
#include "screens/help/help_qml_types.h"
#include "screens/help/training_reveal.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include "help_fixture.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// The suite shares one HelpFixture, reached through a static pointer, because QML is given the
// address of its services once, in SetUpTestSuite. Between tests only the settings and the stores
// built from them start afresh; the haptics count and the recorded opened and copied lists carry
// on from test to test. A test that needs other settings writes them and calls app->open() again
// before it makes its Window.
struct HelpQml : ::testing::Test {
    static inline test::HelpFixture* app = nullptr;

    static void SetUpTestSuite()
    {
        registerTestQmlLook();
        app = new test::HelpFixture;
        // The optionals in the fixture are empty until open() runs, so it has to come before
        // *app->services is handed to QML.
        app->open();
        // Static, as QML goes on using the kit and its scheduler in the tests that run after this
        // function has returned.
        static QtKitScheduler kitScheduler;
        static KitServices kit(app->haptics, kitScheduler);
        provideKitToQml(kit);
        provideHelpToQml(*app->services);
    }
    void SetUp() override
    {
        // Progress from an earlier test stays out of this one.
        app->settings->clear();
        // Clearing alone is not enough: the stores and the links are built from the settings
        // inside open().
        app->open();
    }
    static QUrl file(const QString& name) { return test::qmlFile("Sorv.Help", "screens/help", name); }
    static SorvTweaks& tweaks() { return registerTestQmlLook().tweaks; }
    // Gives the path for a picture, so "help-demo-sheet" becomes screenshots/help-demo-sheet.png
    // under SORV_BINARY_DIR. The folder is made here because saving an image does not create
    // missing directories. Names have to differ between tests, or a later picture replaces an
    // earlier one.
    static QString shot(const QString& name)
    {
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        return out + "/" + name + ".png";
    }
};

// One QML file in a real view of a fixed size. The root stays null when the file fails to load,
// and find() goes through it, so tests assert root first.
struct Window {
    QQuickView view;
    QQuickItem* root = nullptr;
    Window(const QUrl& url, QSize size = {560, 900})
    {
        // The root item takes the view's size, so the size passed in decides how much of a page
        // fits above the fold.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(url);
        root = view.rootObject();
        view.resize(size);
        view.show();
        // Clicks and grabs need a window that is on show. This is an EXPECT because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem* find(const QString& name) const { return root->findChild<QQuickItem*>(name); }
    // Clicks the middle of the item, mapped from its own coordinates to the scene's. The item must
    // lie inside the window at that moment, which is why tests scroll a page before clicking its
    // lower rows.
    void click(QQuickItem* item)
    {
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
};

TEST_F(HelpQml, EveryFileLoadsWithoutWarnings)
{
    const QString src = qEnvironmentVariable("SORV_SOURCE_DIR");
    QQmlEngine engine;
    // The folder is listed at run time, so a new QML file is covered without being named here.
    for (const QString& name : QDir(src + "/src/screens/help").entryList({"*.qml"})) {
        SCOPED_TRACE(name.toStdString());
        const test::QmlCreation created = test::createQml(engine, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

// Four link rows whether or not the chat's address is set; without one, DISCORD shows dimmed,
// and a click opens nothing but says why in the row's line.
TEST_F(HelpQml, TheChatRowShowsWithoutItsAddress)
{
    app->open();
    Window w(file("HelpView.qml"));
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    auto* page = w.root->property("page").value<QQuickItem*>();
    ASSERT_TRUE(page);
    // The largest scroll offset that still fills the view: content 2400 high in a page 900 high
    // would give 1500.
    page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
    ASSERT_TRUE(test::nextFrame(w.view));
    for (const char* row : {"trainingRow", "whatsNewRow", "settingsRow", "communityRow"}) {
        QQuickItem* item = w.find(row);
        ASSERT_TRUE(item) << row;
        EXPECT_TRUE(item->isVisible()) << row;
    }
    QQuickItem* chat = w.find("communityRow");
    // The dimming is read from the title inside the row; the row item itself still counts as
    // visible.
    EXPECT_LT(chat->findChild<QQuickItem*>("title")->opacity(), 1.0);
    QQuickItem* line = chat->findChild<QQuickItem*>("subtitle");
    EXPECT_EQ(line->property("text").toString(), "Support, bug reports, feature talk — the Pellimar server.");
    w.click(chat);
    EXPECT_TRUE(app->opened.isEmpty());
    // The same subtitle item is read before and after the click: its text changes in place, and it
    // stands at full opacity once it carries the explanation.
    EXPECT_TRUE(line->property("text").toString().startsWith("No server address is set"));
    EXPECT_EQ(line->opacity(), 1.0);
    EXPECT_TRUE(w.view.grabWindow().save(shot("help-community-unset")));
}

TEST_F(HelpQml, HelpRowsReachTheStores)
{
    app->settings->setValue(HelpLinks::kCommunityKey, "https://chat.example.net/invite/abc");
    // The address reaches the services only through HelpLinks::fromSettings, which open() calls,
    // so the key has to be written before this.
    app->open();
    Window w(file("HelpView.qml"));
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    auto* help = w.root->property("help").value<HelpController*>();
    auto* page = w.root->property("page").value<QQuickItem*>();
    ASSERT_TRUE(help && page);
    // The rows sit below sixteen long paragraphs: the page scrolls to them.
    page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
    ASSERT_TRUE(test::nextFrame(w.view));
    // The haptics are shared by the suite and open() does not reset them, so later checks count
    // from this value and not from zero.
    const int taps = app->haptics.softImpactCount();

    auto* training = w.find("trainingRow");
    EXPECT_EQ(training->findChild<QQuickItem*>("subtitle")->property("text").toString(), help->trainingSubtitle());
    w.click(training);
    EXPECT_TRUE(app->training->showing());
    w.click(w.find("whatsNewRow"));
    EXPECT_TRUE(app->whatsNew->hasPending());
    w.click(w.find("communityRow"));
    // The list gathers links for the whole suite; the last entry belongs to this click.
    EXPECT_EQ(app->opened.last(), app->services->links.community);

    // SETTINGS brings the demo screen up over the help; its close button takes it down.
    w.click(w.find("settingsRow"));
    EXPECT_TRUE(help->showSettings());
    // The demo sheet's close button, once the sheet has opened all the way.
    const auto demoCloseShown = [&]() -> QQuickItem* {
        // Both sheets name their close button alike. What tells the demo's apart is that it is in
        // a window, visible, outside the help's root and in a popup that has finished opening.
        // Null means not yet, which lets the waits below poll this.
        for (QQuickItem* c : w.view.contentItem()->findChildren<QQuickItem*>("sheetCloseButton"))
            if (c->window() && c->isVisible() && !w.root->isAncestorOf(c) && test::popupOpened(c))
                return c;
        return nullptr;
    };
    QQuickItem* demoClose = nullptr;
    // The opening runs in real time, so events are processed until the button turns up or the
    // patience runs out. The predicate also stores the button it found, for the click further
    // down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (demoClose = demoCloseShown()) != nullptr; }, sorv::test::kPatienceMs))
        << "the demo sheet never opened";
    ASSERT_TRUE(test::nextFrame(w.view));
    const QList<QQuickItem*> closes = w.view.contentItem()->findChildren<QQuickItem*>("sheetCloseButton");
    // The demo sheet covers the help's header whole: one close button shows, not two stacked.
    auto* demoSheet = w.root->findChild<QObject*>("demoSheet");
    ASSERT_TRUE(demoSheet);
    // The demo sheet is held as a plain QObject, which has no mapping functions of its own. Its
    // rectangle is put together from its properties and mapped from the root to the scene, the
    // coordinates the help's close button is mapped to below.
    const QRectF demoArea =
        w.root->mapRectToScene(QRectF(demoSheet->property("x").toReal(), demoSheet->property("y").toReal(),
                                      demoSheet->property("width").toReal(), demoSheet->property("height").toReal()));
    QQuickItem* helpClose = nullptr;
    for (QQuickItem* c : closes)
        if (w.root->isAncestorOf(c))
            helpClose = c;
    ASSERT_TRUE(helpClose);
    EXPECT_TRUE(demoArea.contains(helpClose->mapRectToScene(helpClose->boundingRect())));
    EXPECT_TRUE(w.view.grabWindow().save(shot("help-demo-sheet")));
    w.click(demoClose);
    EXPECT_FALSE(help->showSettings());
    EXPECT_EQ(app->haptics.softImpactCount(), taps + 5) << "a soft tap for each of the four rows and the close button";

    // Escape takes the demo screen down too, and leaves the help.
    help->setShowSettings(true);
    // Escape has to meet a sheet that is open again; the wait ends only when its close button
    // shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return demoCloseShown() != nullptr; }, sorv::test::kPatienceMs))
        << "the demo sheet never opened again";
    w.view.requestActivate();
    QTest::keyClick(&w.view, Qt::Key_Escape);
    EXPECT_FALSE(help->showSettings());
    // Five taps came before. Showing the settings from code and closing them with Escape add one
    // between them.
    EXPECT_EQ(app->haptics.softImpactCount(), taps + 6);
}

TEST_F(HelpQml, TrainingSheetScrollsUntilTheUserDoes)
{
    // Every step but the last found earlier, the last two not yet shown: the second one lies
    // below the fold of a short sheet.
    QStringList done;
    for (const QXTraining::Step& s : app->training->allSteps())
        done << s.id;
    // All the step ids go in as done and two of them as unseen as well, so the sheet starts with
    // the other six checked and catches up on two.
    app->settings->setValue(QXTrainingStore::kDoneKey, done);
    app->settings->setValue(QXTrainingStore::kUnseenKey, QStringList{"zoom-in", "midi-hands"});
    app->open();

    Window w(file("QXTrainingView.qml"), {480, 420});
    ASSERT_TRUE(w.root) << w.view.errors().value(0).toString().toStdString();
    auto* reveal = w.root->property("reveal").value<TrainingReveal*>();
    auto* list = w.root->property("list").value<QQuickItem*>();
    ASSERT_TRUE(reveal && list);
    EXPECT_EQ(reveal->checked().size(), 6);
    QObject* autoScroll = w.root->findChild<QObject*>("autoScroll");
    ASSERT_TRUE(autoScroll);
    // The reveal runs on the fixture's virtual clock: the first highlight comes at 0.42 s, with
    // its scroll, and the check at 0.72 s. The scroll itself is animated in real time, so it is
    // still running right after this jump and has to be waited for.
    app->advance(0.72);
    EXPECT_TRUE(autoScroll->property("running").toBool()) << "no scroll to the first row";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !autoScroll->property("running").toBool(); }, sorv::test::kPatienceMs));
    // The sheet's own scrolling must not be taken for the user's, or the reveal would stop
    // following after its first row.
    EXPECT_FALSE(reveal->userScrolled());
    EXPECT_EQ(reveal->focus(), "zoom-in");

    // A wheel turn is the user's scroll: the second row is highlighted but not scrolled to.
    const double before = list->property("contentY").toDouble();
    // An angle delta of -120 is one notch of a common wheel, turned so that the list moves down.
    QWheelEvent wheel(QPointF(200, 200), w.view.mapToGlobal(QPoint(200, 200)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w.view, &wheel);
    QTRY_VERIFY_WITH_TIMEOUT(reveal->userScrolled(), sorv::test::kPatienceMs);
    // The list may glide on after the wheel. Its position is read once it rests, so that the exact
    // comparison below can hold.
    QTRY_VERIFY_WITH_TIMEOUT(!list->property("moving").toBool(), sorv::test::kPatienceMs);
    const double afterWheel = list->property("contentY").toDouble();
    EXPECT_NE(afterWheel, before);
    // Now at 0.72 + 0.86 = 1.58 s, past the second highlight at 1.28 s.
    app->advance(0.86);
    EXPECT_EQ(reveal->focus(), "midi-hands");
    // A scroll to it would have begun with the highlight.
    EXPECT_FALSE(autoScroll->property("running").toBool()) << "the reveal scrolled after the user did";
    EXPECT_EQ(list->property("contentY").toDouble(), afterWheel);
    // At 1.88 s the second check, due at 1.58 s, is in as well: the user's scroll held back only
    // the scrolling.
    app->advance(0.3);
    EXPECT_EQ(reveal->checked().size(), 8);
}

TEST_F(HelpQml, WhatsNewGotItReports)
{
    // 1.2.1's notes with the page the settings give them.
    app->whatsNew->setPending(withReleasePage(app->services->releases, QUrl("https://example.org/sorv/linux")).at(1));
    Window w(file("QXWhatsNewView.qml"));
    ASSERT_TRUE(w.root);
    EXPECT_TRUE(w.find("linkRow")->isVisible());
    EXPECT_EQ(w.find("whatsNewTitle")->property("text").toString(), "SORV 1.2.1");
    // The signal is declared in QML and has no C++ member to point to, so the spy takes it by its
    // text signature.
    QSignalSpy dismissed(w.root, SIGNAL(dismissed()));
    w.click(w.find("gotItButton"));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(HelpQml, ThreeScreensInTwoVibes)
{
    for (const auto& [vibe, name] : {std::pair{SorvVibe::sorv, "sorv"}, std::pair{SorvVibe::meadow, "meadow"}}) {
        tweaks().setVibe(vibe);
        // SetUp clears the settings once per test, but this loop needs the same start for each
        // vibe.
        app->settings->clear();
        app->settings->setValue(QXTrainingStore::kDoneKey, QStringList{"first-note", "let-it-loop", "zoom-in"});
        // Of the three steps done, only zoom-in is unseen: the picture gets two steps checked from
        // the start and one caught up on.
        app->settings->setValue(QXTrainingStore::kUnseenKey, QStringList{"zoom-in"});
        app->settings->setValue(QXTrainingStore::kFoundKey,
                                QVariantMap{{"first-note", "1.2.0"}, {"let-it-loop", "1.3.0"}, {"zoom-in", "1.3.0"}});
        app->open();
        {
            // Each window has a block of its own, so it is gone before the next one is made and
            // before the next round's open() rebuilds the stores.
            Window w(file("HelpView.qml"), {560, 1000});
            ASSERT_TRUE(w.root);
            ASSERT_TRUE(test::nextFrame(w.view));
            const QImage top = w.view.grabWindow();
            // A pixel near the lower left corner, where the page shows its bare background, proves
            // that the vibe reached the screen. Comparing rgb() values leaves out differences in
            // how the two colours are stored.
            EXPECT_EQ(top.pixelColor(3, top.height() - 3).rgb(), toQColor(Palette::of(vibe).bg).rgb());
            EXPECT_TRUE(top.save(shot(QStringLiteral("help-%1").arg(name))));
            auto* page = w.root->property("page").value<QQuickItem*>();
            page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
            ASSERT_TRUE(test::nextFrame(w.view));
            EXPECT_TRUE(w.view.grabWindow().save(shot(QStringLiteral("help-links-%1").arg(name))));
        }
        {
            Window w(file("QXTrainingView.qml"), {480, 760});
            ASSERT_TRUE(w.root);
            app->advance(0.72); // zoom-in highlighted and just checked
            QObject* autoScroll = w.root->findChild<QObject*>("autoScroll");
            ASSERT_TRUE(autoScroll);
            // The picture is taken only after the scroll has come to rest, so it does not catch
            // the list halfway.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !autoScroll->property("running").toBool(); },
                                        sorv::test::kPatienceMs)); // the scroll to it
            EXPECT_TRUE(w.view.grabWindow().save(shot(QStringLiteral("training-%1").arg(name))));
        }
        {
            app->whatsNew->setPending(app->services->releases.at(1));
            Window w(file("QXWhatsNewView.qml"), {480, 640});
            ASSERT_TRUE(w.root);
            ASSERT_TRUE(test::nextFrame(w.view));
            EXPECT_TRUE(w.view.grabWindow().save(shot(QStringLiteral("whats-new-%1").arg(name))));
        }
    }
    // The tweaks outlive this test, so the vibe is put back for whatever runs next in the process.
    tweaks().setVibe(SorvVibe::sorv);
}

} // namespace
