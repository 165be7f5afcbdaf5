#pragma once

// Which sheet the recording screen shows over itself: one at a time, named by `Sheet`, and the
// session settings, which are a sheet only in a compact width and otherwise the canvas host's
// panel. Showing one closes the one shown, the way every closing goes, and every closing is
// announced (`dismissed`) whatever closed it. The QML sheet host shows the sheet named by
// `presentedSheet` (the enum's key, "" for none) and closes it through dismiss().
//
// Threads: main thread only. The hand-offs wait through the injected delay, which the screen
// guards so nothing of theirs runs once it has left.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace sorv {

class SheetPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString presentedSheet READ presentedSheet NOTIFY presentationChanged)
    Q_PROPERTY(
        bool sessionSettingsShown READ sessionSettingsShown WRITE setSessionSettingsShown NOTIFY presentationChanged)
    Q_PROPERTY(bool sessionSettingsPanel READ sessionSettingsPanel NOTIFY presentationChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY presentationChanged)

public:
    // The sheets the screen hosts; the keys are their names in the views.
    enum class Sheet {
        none,
        settings,
        effects,
        audioSettings,
        shareTargets,
        signIn,
        compose,
        exportShare,
        videoConfig,
        videoShare
    };
    Q_ENUM(Sheet)

    static constexpr double kCompactWidth = 600.0;
    static constexpr std::chrono::milliseconds kHandOff{350};

    struct Services {
        // Runs `action` on the main thread after `delay` (the screen's guarded delay).
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
        // Asked before a sheet shows; false keeps it from showing (the share targets ask for the
        // sibling app first). None: every sheet shows.
        std::function<bool(Sheet sheet)> mayPresent;
    };

    explicit SheetPresenter(Services services, QObject* parent = nullptr);

    static QString nameOf(Sheet sheet);
    // Sheet::none for a name that is no sheet's.
    static Sheet named(const QString& name);

    Sheet shown() const;
    QString presentedSheet() const { return nameOf(shown()); }
    void present(Sheet sheet);
    Q_INVOKABLE void present(const QString& name) { present(named(name)); }
    // Closes the sheet shown, or the session settings in whichever form they show.
    Q_INVOKABLE void dismiss();
    // Closes `sheet` if it is the one shown.
    void close(Sheet sheet);
    // Closes what is shown (a sheet or the settings panel) and runs `action` once it has gone.
    void afterHandOff(std::function<void()> action);
    // The same, presenting `sheet` once it has gone.
    void presentAfterHandOff(Sheet sheet);
    Q_INVOKABLE void presentAfterHandOff(const QString& name) { presentAfterHandOff(named(name)); }
    bool sessionSettingsShown() const { return sessionSettingsShown_; }
    void setSessionSettingsShown(bool shown);
    bool sessionSettingsPanel() const { return sessionSettingsShown_ && !compact_; }
    bool compact() const { return compact_; }
    Q_INVOKABLE void setWidth(double width);

signals:
    void presentationChanged();
    // A sheet went away, whatever closed it.
    void dismissed(sorv::SheetPresenter::Sheet sheet);

private:
    Services services_;
    Sheet presented_ = Sheet::none;
    bool sessionSettingsShown_ = false;
    bool compact_ = false;
};

} // namespace sorv
