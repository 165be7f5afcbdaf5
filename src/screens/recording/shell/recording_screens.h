#pragma once

// Which sketch's recording screen is open: at most one at a time. Opening another sketch, or
// going back to the library, runs the open screen's leave step to its end before anything else
// happens, so a new screen never finds the old one still holding the engine, MIDI or the colour
// override. The root view follows `current`: it pushes the screen when one is set and goes back
// to the library when it becomes null.
//
// Threads: main thread only.

#include "store/model/sorv_recording.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sorv {

class RecordingScreenController;
class SorvStore;

class RecordingScreens : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("screens/recording/shell/recording_screen_controller.h")
    Q_PROPERTY(sorv::RecordingScreenController* current READ current NOTIFY currentChanged)

public:
    using Make = std::function<std::unique_ptr<RecordingScreenController>(const SorvRecording& sketch)>;

    // `make` builds a screen (its engine included); `createSketch` makes a new empty sketch and
    // opens it through show().
    RecordingScreens(SorvStore& store, Make make, std::function<void()> createSketch, QObject* parent = nullptr);
    ~RecordingScreens() override;

    RecordingScreenController* current() const { return current_.get(); }

    // Leaves the open screen, then opens `sketch` and starts it.
    void show(SorvRecording sketch);
    // The library's entries: a stored sketch by its identifier (false when the store has none),
    // and a new empty one.
    Q_INVOKABLE bool open(const QString& id);
    Q_INVOKABLE void newSketch();
    // Back to the library.
    Q_INVOKABLE void leave();

signals:
    void currentChanged();
    // A screen was left after a take was committed during the visit (the library's notice).
    void exitSaved(const QString& id, const QString& duration);

private:
    void retire(std::unique_ptr<RecordingScreenController> screen);

    SorvStore& store_;
    Make make_;
    std::function<void()> createSketch_;
    std::unique_ptr<RecordingScreenController> current_;
};

} // namespace sorv
