#pragma once

// The recording screen's top bar: the Library button, the sketch's name and date, the trailing
// group (the screen video's stop control or processing glyph, else New sketch and the session
// settings) and Share. Which items show, which are enabled and how wide the title may be follow
// the window's width, the sketch's length and the screen video's state.
//
// At regular widths the audio settings have a button of their own in the trailing group; in a
// compact window (below 600) they move into the menu that a long press or right-click on the
// session settings button opens.
//
// Threads: main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace sorv {

class RecordingSession;

struct TopBarInputs {
    double width = 1024;
    qint64 lengthSamples = 0;
    bool ownsVideoCapture = false;
    bool videoRecording = false;
    bool videoProcessing = false;
    bool anyVideoBusy = false;
    bool canCreateNew = true;
};

enum class TopBarTrailing { stopVideo, videoProcessing, buttons };

struct TopBarItems {
    bool libraryEnabled = true;
    double libraryOpacity = 1;
    TopBarTrailing trailing = TopBarTrailing::buttons;
    // The trailing group's buttons, in order: "newSketch", "audioSettings", "sessionSettings".
    QStringList trailingButtons;
    // The session settings button's menu: "audioSettings" in a compact window.
    QStringList settingsMenu;
    bool shareEnabled = false;
    double titleWidth = 240;
    bool operator==(const TopBarItems&) const = default;
};

constexpr double kCompactWidth = 600;
bool isCompactWidth(double width);
TopBarItems topBarItems(const TopBarInputs& in);

class TopBarModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("session/recording_session.h")
    // The sketch's name, date and length come from the session.
    Q_PROPERTY(sorv::RecordingSession* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY sketchChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY sketchChanged)
    // What the title field shows while the name is empty: the name the library, the log and the
    // exports use for the sketch (its date title).
    Q_PROPERTY(QString displayName READ displayName NOTIFY sketchChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(qint64 lengthSamples READ lengthSamples WRITE setLengthSamples NOTIFY inputsChanged)
    Q_PROPERTY(bool ownsVideoCapture READ ownsVideoCapture WRITE setOwnsVideoCapture NOTIFY inputsChanged)
    Q_PROPERTY(bool videoRecording READ videoRecording WRITE setVideoRecording NOTIFY inputsChanged)
    Q_PROPERTY(bool videoProcessing READ videoProcessing WRITE setVideoProcessing NOTIFY inputsChanged)
    Q_PROPERTY(bool anyVideoBusy READ anyVideoBusy WRITE setAnyVideoBusy NOTIFY inputsChanged)
    Q_PROPERTY(bool canCreateNew READ canCreateNew WRITE setCanCreateNew NOTIFY inputsChanged)

    Q_PROPERTY(bool compact READ compact NOTIFY itemsChanged)
    Q_PROPERTY(bool libraryEnabled READ libraryEnabled NOTIFY itemsChanged)
    Q_PROPERTY(double libraryOpacity READ libraryOpacity NOTIFY itemsChanged)
    // "stopVideo", "videoProcessing" or "buttons".
    Q_PROPERTY(QString trailing READ trailing NOTIFY itemsChanged)
    Q_PROPERTY(QStringList trailingButtons READ trailingButtons NOTIFY itemsChanged)
    Q_PROPERTY(QStringList settingsMenu READ settingsMenu NOTIFY itemsChanged)
    Q_PROPERTY(bool shareEnabled READ shareEnabled NOTIFY itemsChanged)
    Q_PROPERTY(double titleWidth READ titleWidth NOTIFY itemsChanged)

public:
    using QObject::QObject;

    RecordingSession* session() const;
    void setSession(RecordingSession* session);
    QString name() const;
    void setName(const QString& name);
    QString dateText() const;
    QString displayName() const;
    // The return key in the title field: saves the sketch with its name as typed.
    Q_INVOKABLE void submitName();

    const TopBarInputs& inputs() const { return in_; }
    const TopBarItems& items() const { return items_; }

    double width() const { return in_.width; }
    void setWidth(double v) { set(in_.width, v); }
    qint64 lengthSamples() const { return in_.lengthSamples; }
    void setLengthSamples(qint64 v) { set(in_.lengthSamples, v); }
    bool ownsVideoCapture() const { return in_.ownsVideoCapture; }
    void setOwnsVideoCapture(bool v) { set(in_.ownsVideoCapture, v); }
    bool videoRecording() const { return in_.videoRecording; }
    void setVideoRecording(bool v) { set(in_.videoRecording, v); }
    bool videoProcessing() const { return in_.videoProcessing; }
    void setVideoProcessing(bool v) { set(in_.videoProcessing, v); }
    bool anyVideoBusy() const { return in_.anyVideoBusy; }
    void setAnyVideoBusy(bool v) { set(in_.anyVideoBusy, v); }
    bool canCreateNew() const { return in_.canCreateNew; }
    void setCanCreateNew(bool v) { set(in_.canCreateNew, v); }

    bool compact() const { return isCompactWidth(in_.width); }
    bool libraryEnabled() const { return items_.libraryEnabled; }
    double libraryOpacity() const { return items_.libraryOpacity; }
    QString trailing() const;
    QStringList trailingButtons() const { return items_.trailingButtons; }
    QStringList settingsMenu() const { return items_.settingsMenu; }
    bool shareEnabled() const { return items_.shareEnabled; }
    double titleWidth() const { return items_.titleWidth; }

    // The date line under the name: medium date, short time, in the current locale.
    Q_INVOKABLE static QString dateLine(double createdAtSeconds);

signals:
    void sessionChanged();
    void sketchChanged();
    void inputsChanged();
    void itemsChanged();

private:
    template <typename T>
    void set(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        emit inputsChanged();
        update();
    }
    void update();
    void followSketch();

    QPointer<RecordingSession> session_;
    QMetaObject::Connection sketchConnection_;
    TopBarInputs in_;
    TopBarItems items_ = topBarItems({});
};

} // namespace sorv
