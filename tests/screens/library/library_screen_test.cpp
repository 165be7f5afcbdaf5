// The library screen end to end with synthetic input on an offscreen window: 50 sketches listed
// newest first, a rename through the context menu (in the app's colours) and the keyboard, a delete by swipe, a preview
// from a row's play control, the list's place kept while a take save lands; and the views
// rendered to build/screenshots/library-*.png.

#include "library_view.h"
#include "menu_keys.h"

#include "../../store/store_test_support.h"
#include "look/sorv_tweaks.h"
#include "store/model/waveform_layer.h"
#include "support/patience.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using namespace sorv::test;

namespace {

// Three painted takes, their shape varied by `seed`.
std::vector<WaveformLayer> paintedTakes(std::int64_t length, double seed)
{
    std::vector<WaveformLayer> layers;
    for (int l = 0; l < 3; ++l) {
        WaveformLayer layer;
        layer.startSample = l * length / 4;
        layer.lengthSamples = length / 2;
        layer.sampleRate = 48000;
        std::vector<WaveformStroke> strokes;
        for (int k = 0; k < 80; ++k) {
            const double t = k / 79.0;
            strokes.push_back({float(
                std::min(1.0, std::abs(std::sin(7 * t + seed + l)) * (0.3 + 0.7 * std::abs(std::sin(2 * t + seed)))))});
        }
        layer.strokes = std::move(strokes);
        layers.push_back(layer);
    }
    return layers;
}

constexpr SorvVibe kVibes[] = {SorvVibe::calm,  SorvVibe::waterfall, SorvVibe::sorv, SorvVibe::meadow,
                               SorvVibe::drive, SorvVibe::strata,    SorvVibe::wall};

struct LibraryScreen : LibraryViewTest {
    LibraryController& library = rig.open();
    QQuickItem* list = nullptr;

    // `count` sketches a minute apart, named "Sketch 01" (oldest) … in turning vibes.
    void addSketches(int count)
    {
        for (int i = 1; i <= count; ++i) {
            SorvRecording r;
            r.id = QUuid::createUuid();
            r.name = QString("Sketch %1").arg(i, 2, 10, QChar('0'));
            r.createdAt = Date{Date::now().seconds - 60.0 * (count - i)};
            r.sampleRate = 48000;
            r.lengthSamples = 48000 * (5 + i % 40);
            r.vibe = kVibes[i % 7];
            r.layerSnapshots = paintedTakes(r.lengthSamples, i * 0.7);
            r.waveform = {0.5f};
            ASSERT_TRUE(rig.store->save(r).ok());
        }
    }

    void show()
    {
        ASSERT_NO_FATAL_FAILURE(showScreen(library, {560, 820}));
        list = view->rootObject()->property("list").value<QQuickItem*>();
        ASSERT_TRUE(list);
    }

    QQuickItem* row(int index)
    {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    QPoint at(QQuickItem* item, double fx, double fy)
    {
        return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    }
    QString idAt(int index)
    {
        return list->property("model").value<QAbstractItemModel*>()->index(index, 0).data(Qt::UserRole + 1).toString();
    }
};

} // namespace

TEST_F(LibraryScreen, FilesLoadWithoutWarnings)
{
    qml.setCurrent(library);
    QQmlEngine engine;
    for (const char* name : {"LibraryScreen.qml", "RenameSheet.qml"}) {
        SCOPED_TRACE(name);
        const QmlCreation created = createQml(engine, qml.file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(LibraryScreen, FiftySketchesRenameSwipeDeleteAndPreview)
{
    addSketches(50);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(list->property("count").toInt(), 50);
    const auto* model = list->property("model").value<QAbstractItemModel*>();
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), QString("Sketch 50"));
    EXPECT_EQ(model->index(49, 0).data(Qt::DisplayRole).toString(), QString("Sketch 01"));

    // A preview from the first row's play control: that row plays, the wordmark shines.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(row(0), 0.04, 0.5));
    EXPECT_EQ(library.previewID(), idAt(0));
    rig.play(0.5);
    ASSERT_NO_FATAL_FAILURE(shoot("library-rows.png"));

    // Rename the second row through its context menu and the keyboard.
    const QUuid renamed = QUuid::fromString(idAt(1));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, at(row(1), 0.5, 0.5));
    // It wears the app's colours, like the family tab's menus; the keys below go to it once its
    // opening transition is over.
    const auto* menu = view->rootObject()->findChild<QObject*>("rowMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, kPatienceMs))
        << "the right click opened no menu";
    EXPECT_EQ(menu->property("background").value<QQuickItem*>()->property("color").value<QColor>(),
              registerTestQmlLook().theme.surface());
    ASSERT_NO_FATAL_FAILURE(shoot("library-row-menu.png"));
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.renaming() == renamed; }, kPatienceMs));
    const auto* field = view->rootObject()->findChild<QQuickItem*>("nameField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, kPatienceMs))
        << "the name field took no focus";
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("  Chorus idea "))
        QTest::keyClick(view.get(), c);
    ASSERT_NO_FATAL_FAILURE(shoot("library-rename.png"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(library.renaming().isNull());
    EXPECT_EQ(rig.store->find(renamed)->name, QString("Chorus idea"));
    EXPECT_EQ(model->index(1, 0).data(Qt::DisplayRole).toString(), QString("Chorus idea"));

    // Swipe the third row open (a picture mid-swipe), then its delete button.
    const QUuid doomed = QUuid::fromString(idAt(2));
    QQuickItem* third = row(2);
    const QPoint start = at(third, 0.8, 0.5);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 90; dx += 10)
        QTest::mouseMove(view.get(), start - QPoint(dx, 0));
    ASSERT_NO_FATAL_FAILURE(shoot("library-swipe.png"));
    for (int dx = 100; dx <= 150; dx += 10)
        QTest::mouseMove(view.get(), start - QPoint(dx, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start - QPoint(150, 0));
    // The card slides the rest of the way open before the button behind it can be clicked.
    const auto* card = third->findChild<QQuickItem*>("swipeCard");
    ASSERT_TRUE(card);
    const qreal open = -2 * third->property("buttonWidth").toReal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(card->x(), open); }, kPatienceMs))
        << "the card stopped at " << card->x();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(third, 1.0, 0.5) - QPoint(20, 0));
    EXPECT_EQ(rig.store->find(doomed), nullptr);
    EXPECT_EQ(list->property("count").toInt(), 49);
    EXPECT_EQ(library.count(), 49);

    // A tap on a closed card opens it; the preview stops first. The rows are laid out again
    // after the removal before one is aimed at (a loaded machine may not have drawn a frame yet).
    QMetaObject::invokeMethod(list, "forceLayout");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(row(3), 0.6, 0.5));
    EXPECT_EQ(library.selectedID(), idAt(3));
    EXPECT_TRUE(library.previewID().isEmpty());
}

// Tab brings the keyboard to the list; Down walks past the rows in view, the ringed row kept in
// sight; Return opens it.
TEST_F(LibraryScreen, TheKeyboardWalksALongListAndOpensTheRingedRow)
{
    addSketches(30);
    ASSERT_NO_FATAL_FAILURE(show());
    for (int i = 0; i < 12 && !list->hasActiveFocus(); ++i)
        QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus());
    const int from = list->property("currentIndex").toInt();
    const int to = std::min(from + 20, 29);
    for (int i = from; i < to; ++i)
        QTest::keyClick(view.get(), Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), to);
    QQuickItem* current = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            current = row(to);
            if (!current)
                return false;
            const QRectF shown = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
            return shown.top() >= list->mapToScene(QPointF(0, 0)).y() && shown.bottom() <= view->height();
        }, kPatienceMs))
        << "the ringed row is out of sight";
    auto* ring = current->findChild<QQuickItem*>(QStringLiteral("rowFocusRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    ASSERT_NO_FATAL_FAILURE(shoot("library-keyboard.png"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(library.selectedID(), idAt(to));
}

// The rows' menu by keys, as a right click opens it: the Menu key or Shift+F10 opens it on the
// ringed row; Escape closes it and the list has the keys again, ringed; Rename chosen by the keys
// hands them to the sheet and back to the list as it closes; Delete deletes that row's sketch,
// not another, and leaves the keys on the list.
TEST_F(LibraryScreen, TheMenuKeyOpensTheRingedRowsMenu)
{
    addSketches(4);
    ASSERT_NO_FATAL_FAILURE(show());
    for (int i = 0; i < 12 && !list->hasActiveFocus(); ++i)
        QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus());
    QTest::keyClick(view.get(), Qt::Key_Home);
    QTest::keyClick(view.get(), Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), 1);
    const auto* menu = view->rootObject()->findChild<QObject*>("rowMenu");
    ASSERT_TRUE(menu);
    const auto menuShows = [&](bool shows) {
        return QTest::qWaitFor([&] { return menu->property(shows ? "opened" : "visible").toBool() == shows; },
                               kPatienceMs);
    };
    const auto ringed = [&](int index) {
        QQuickItem* ring = row(index) ? row(index)->findChild<QQuickItem*>(QStringLiteral("rowFocusRing")) : nullptr;
        return ring && ring->isVisible();
    };
    for (const MenuKey& way : kMenuKeys) {
        SCOPED_TRACE(way.way);
        QTest::keyClick(view.get(), way.key, way.modifiers);
        ASSERT_TRUE(menuShows(true)) << "no menu opened";
        QTest::keyClick(view.get(), Qt::Key_Escape);
        ASSERT_TRUE(menuShows(false)) << "Escape left the menu open";
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus(); }, kPatienceMs))
            << "the keys did not come back to the list";
        EXPECT_TRUE(ringed(1)) << "the keys came back without their ring";
    }

    // Rename, the first item, chosen by the keys: the sheet takes them; as Escape closes it they
    // are back on the list, ringed.
    QTest::keyClick(view.get(), Qt::Key_Menu);
    ASSERT_TRUE(menuShows(true));
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.renaming() == QUuid::fromString(idAt(1)); }, kPatienceMs));
    const auto* field = view->rootObject()->findChild<QQuickItem*>("nameField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, kPatienceMs)) << "the name field took no keys";
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.renaming().isNull(); }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus() && ringed(1); }, kPatienceMs))
        << "the keys did not come back to the list, ringed, as the sheet closed";

    // Delete, the menu's third item, chosen by the keys.
    const QUuid doomed = QUuid::fromString(idAt(1));
    const QUuid kept = QUuid::fromString(idAt(0));
    QTest::keyClick(view.get(), Qt::Key_Menu);
    ASSERT_TRUE(menuShows(true));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.count() == 3; }, kPatienceMs)) << "Delete deleted nothing";
    EXPECT_EQ(rig.store->find(doomed), nullptr) << "another row's sketch went";
    EXPECT_NE(rig.store->find(kept), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus(); }, kPatienceMs)) << "the keys went with the row";
}

TEST_F(LibraryScreen, KeepsItsPlaceWhileATakeSaveLands)
{
    addSketches(50);
    ASSERT_NO_FATAL_FAILURE(show());
    list->setProperty("contentY", 1500);
    const double y = list->property("contentY").toDouble();
    // The rows there are made once the list lays itself out again.
    int top = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, 100), Q_ARG(qreal, y + 20));
            return top > 5;
        },
        kPatienceMs))
        << "the row at the top is " << top;

    // A take of a sketch above the visible rows is written and stored.
    SorvRecording sketch = *rig.store->find(QUuid::fromString(idAt(1)));
    const SorvRecording take = sketchWithTake(4800, 48000);
    sketch.layerSnapshots.push_back(take.layerSnapshots.front());
    sketch.lengthSamples = std::max<std::int64_t>(sketch.lengthSamples, 4800);
    rig.store->takeSaver().save(filledTape(sketch.lengthSamples, 0.25f), sketch);
    ASSERT_TRUE(rig.store->takeSaver().waitForSaves(60000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rig.store->find(sketch.id)->layerSnapshots.size() == sketch.layerSnapshots.size(); }, kPatienceMs));

    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), y);
    int after = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, after), Q_ARG(qreal, 100), Q_ARG(qreal, y + 20));
    EXPECT_EQ(after, top);
}

TEST_F(LibraryScreen, EmptyStoreShowsNoLoopsYet)
{
    ASSERT_NO_FATAL_FAILURE(show());
    // The first appearance made one sketch; with it deleted the empty state shows.
    library.deleteRecording(rig.store->recordings().front().id);
    auto* empty = view->rootObject()->findChild<QQuickItem*>("noLoops");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty->isVisible(); }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(shoot("library-empty.png"));
}
