/*
 * Runs the whole app inside the test process and plays the user on its window. launch() builds the
 * root, then the QML engine and its window; quit() takes them down again, so one JourneyApp can
 * launch several times and show what outlives a restart. Waits keep the event loop turning, which
 * is what lets the app go on meanwhile. The event log is one text for the whole process, so each
 * launch marks where its own lines begin, and counts and log() read from there.
 */
#include "journeys/support/journey_app.h"

#include "app/sorv_app.h"
#include "platform/base/folders.h"
#include "support/qml_items.h"
#include "support/screenshots.h"
#include "support/sorv_process.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

namespace sorv::test {

JourneyApp::JourneyApp()
{
    // From the start, so the first launch's lines are kept.
    EventLogTap::instance();
}

JourneyApp::~JourneyApp()
{
    if (running())
        quit();
}

bool JourneyApp::launch(QSize size)
{
    logFrom_ = EventLogTap::instance().mark();
    // Set before the root is built, as QSettings and QStandardPaths make their locations from
    // these names.
    QGuiApplication::setOrganizationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorv"));
    root_ = std::make_unique<SorvApp>(*qGuiApp);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    // A failed launch leaves the root and engine in place; quit() still clears them, as it asks
    // for the root and not the window.
    if (!root_->load(*engine_))
        return false;
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().value(0));
    if (!window_)
        return false;
    // A default QSize is invalid and keeps the app's own window size.
    if (size.isValid())
        window_->resize(size);
    return QTest::qWaitForWindowExposed(window_);
}

void JourneyApp::quit()
{
    if (!root_)
        return;
    // What the program's aboutToQuit runs, then the window and the root go as main() ends.
    root_->finishWork();
    // The engine owns the window and goes while the root it was loaded with still lives; window_
    // is cleared so that lookups give null.
    engine_.reset();
    window_ = nullptr;
    root_.reset();
    // The program's private folders go as it ends.
    Folders::removeProcessFolders();
    QCoreApplication::processEvents();
}

QQuickItem* JourneyApp::item(const QString& name) const
{
    return window_ ? findVisibleItem(window_->contentItem(), name) : nullptr;
}

QQuickItem* JourneyApp::waitForItem(const QString& name, int timeoutMs) const
{
    QQuickItem* found = nullptr;
    // A timeout leaves the last lookup's null in `found`.
    waitFor([&] { return (found = item(name)) != nullptr; }, timeoutMs);
    return found;
}

bool JourneyApp::click(const QString& name, int timeoutMs)
{
    QQuickItem* target = waitForItem(name, timeoutMs);
    if (!target)
        return false;
    clickAt(target);
    return true;
}

void JourneyApp::clickAt(QQuickItem* item)
{
    clickCentre(window_, item);
}

void JourneyApp::typeText(const QString& text)
{
    // Each character travels as the event's text with no key code of its own; shortcuts and
    // editing keys go through key().
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(window_, &press);
        QGuiApplication::sendEvent(window_, &release);
    }
}

void JourneyApp::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window_, key, modifiers);
}

void JourneyApp::wheel(QQuickItem* item, int degrees)
{
    const QPointF at = centreOf(item);
    // Qt counts wheel angles in eighths of a degree: 15 degrees become 120.
    QWheelEvent event(at, window_->mapToGlobal(at), QPoint(), QPoint(0, degrees * 8), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A wheel's turns come at times of their own: a view takes turns stamped at one moment as one.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    event.setTimestamp(quint64(clock.elapsed()) + 1);
    QGuiApplication::sendEvent(window_, &event);
}

bool JourneyApp::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

int JourneyApp::eventCount(const QString& event) const
{
    return EventLogTap::instance().count(event, logFrom_);
}

bool JourneyApp::waitForEvent(const QString& event, int count, int timeoutMs) const
{
    return waitFor([&] { return eventCount(event) >= count; }, timeoutMs);
}

QString JourneyApp::log() const
{
    return EventLogTap::instance().text().mid(logFrom_);
}

bool JourneyApp::screenshot(const QString& name)
{
    return screenshotOf(name, nullptr);
}

bool JourneyApp::screenshotOf(const QString& name, QQuickItem* item, int scale, int margin)
{
    if (!window_)
        return false;
    QTest::qWait(100);
    QImage shot = window_->grabWindow();
    if (shot.isNull())
        return false;
    if (item) {
        // Items measure in logical units, the image in device pixels: at a ratio of 2, a 100×40
        // item at 10,10 with a margin of 4 becomes 216×96 pixels from 12,12. The cut stays within
        // the window's picture.
        const qreal dpr = shot.devicePixelRatio();
        const QRectF area = item->mapRectToScene(item->boundingRect()).adjusted(-margin, -margin, margin, margin);
        const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect() & shot.rect();
        shot = shot.copy(pixels);
    }
    // Scaled without smoothing, so a scale of 3 shows each pixel as a 3×3 block.
    if (scale > 1)
        shot = shot.scaled(shot.size() * scale);
    return shot.save(screenshotsPath() + QStringLiteral("/journey-%1.png").arg(name));
}

void JourneyApp::useFoldersOf(const QProcessEnvironment& program)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SORV_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        if (program.contains(QString::fromLatin1(name)))
            qputenv(name, program.value(QString::fromLatin1(name)).toUtf8());
    const QString config = program.value(QStringLiteral("XDG_CONFIG_HOME"));
    // Belongs before launch(): setPath does not move QSettings objects that already exist.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config);
}

bool waitForProgramEvent(SorvProcess& program, const QString& event, int count, int timeoutMs)
{
    // Short waits of 20 ms on the program alternate with this process's own event loop.
    return QTest::qWaitFor([&] { return program.waitForEvent(event, count, 20); }, timeoutMs);
}

} // namespace sorv::test
