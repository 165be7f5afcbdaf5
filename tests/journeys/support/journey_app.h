#pragma once

// The real app in the test's process, as a user meets it: the composition root (SorvApp) with its
// real services and the app's own QML modules (as the program bundles them), on a window of its
// own. A journey launches it, finds items by object name, clicks, types and scrolls on them, waits
// for what follows (an item, a condition, an event-log line), leaves its picture in
// <build>/screenshots, quits it as the program quits and launches it again on the same files. Main
// thread.

#include "journeys/support/event_log_tap.h"
#include "support/patience.h"

#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace sorv {
class SorvApp;
}

namespace sorv::test {

class JourneyApp {
public:
    JourneyApp();
    ~JourneyApp();

    // Makes the app and shows its window (at `size` when given), as the program does. False when
    // the root view could not be made or the window never showed.
    bool launch(QSize size = {});
    // Quits as the program quits: the open screen left, saves and posts awaited, then all of it gone.
    void quit();
    bool running() const { return root_ != nullptr; }

    SorvApp& root() { return *root_; }
    QQuickWindow* window() const { return window_; }

    // The first visible item named `name` in the window (nullptr when there is none).
    QQuickItem* item(const QString& name) const;
    // Waits for it to be there and visible.
    QQuickItem* waitForItem(const QString& name, int timeoutMs = kPatienceMs) const;
    // A click at the centre of the item named `name` once it shows; false when it never did.
    bool click(const QString& name, int timeoutMs = kPatienceMs);
    void clickAt(QQuickItem* item);
    void typeText(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // A mouse wheel turn over the item's centre (`degrees` positive scrolls up).
    void wheel(QQuickItem* item, int degrees);

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = kPatienceMs);

    // The event log since this app's launch: how often `event` showed, and waiting for it.
    int eventCount(const QString& event) const;
    bool waitForEvent(const QString& event, int count = 1, int timeoutMs = kPatienceMs) const;
    QString log() const;

    // Saves the window's picture as <build>/screenshots/journey-<name>.png.
    bool screenshot(const QString& name);
    // The same for the part of the window under `item` (and `margin` around it), `scale` times its size.
    bool screenshotOf(const QString& name, QQuickItem* item, int scale = 1, int margin = 8);

    // Points this process's home, settings, data, documents and runtime folders at those of a
    // `sorv` program run by SorvProcess, so an in-process launch opens what the program left.
    static void useFoldersOf(const QProcessEnvironment& program);

private:
    std::unique_ptr<SorvApp> root_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    qsizetype logFrom_ = 0;
};

class SorvProcess;

// Waits for the program's event log to show `event` `count` times, the test's own event loop
// running meanwhile (its timers, such as the tone's wiring, keep working).
bool waitForProgramEvent(SorvProcess& program, const QString& event, int count = 1, int timeoutMs = kPatienceMs);

} // namespace sorv::test
