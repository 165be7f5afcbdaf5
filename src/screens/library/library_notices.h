#pragma once

// The library's one short notice, shown by the take-save pull-out tab: "SAVED" when a visit to a
// sketch saved a take, or an import line. A notice lasts as long as what it says is true: it
// waits for a save of its sketch still being written, is withdrawn at once when that save
// failed, and otherwise clears 4.5 s later. Import notices are held while anything covers the
// list, another notice shows, or a take save is in flight or failed, and a SAVED notice sends a
// showing import notice back to the hold. Every new notice cancels the previous timer, so an
// old timer never clears a newer notice. Main thread only; time comes from the scheduler.

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace sorv {

class KitScheduler;
class SorvStore;
class TakeSaver;

struct LibraryNotice {
    QUuid id; // the saved or imported sketch
    QString label;
    QString kicker; // "SAVED" for take saves, anything else for imports
    bool isSaved() const { return kicker == QLatin1String(kSaved); }
    static constexpr const char* kSaved = "SAVED";
    friend bool operator==(const LibraryNotice&, const LibraryNotice&) = default;
};

class LibraryNotices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY noticeChanged)
    Q_PROPERTY(QUuid noticeID READ noticeID NOTIFY noticeChanged)
    Q_PROPERTY(QString label READ label NOTIFY noticeChanged)
    Q_PROPERTY(QString kicker READ kicker NOTIFY noticeChanged)

public:
    static constexpr double kShowSeconds = 4.5;

    // `busy` tells whether anything covers the list (a sketch open, a sheet up).
    LibraryNotices(SorvStore& store, KitScheduler& scheduler, std::function<bool()> busy, QObject* parent = nullptr);
    ~LibraryNotices() override;

    const std::optional<LibraryNotice>& notice() const { return notice_; }
    const std::optional<LibraryNotice>& pending() const { return pending_; }
    bool showing() const { return notice_.has_value(); }
    QUuid noticeID() const { return notice_ ? notice_->id : QUuid(); }
    QString label() const { return notice_ ? notice_->label : QString(); }
    QString kicker() const { return notice_ ? notice_->kicker : QString(); }

    // Shows a notice now and starts its timer.
    Q_INVOKABLE void show(const QUuid& id, const QString& label, const QString& kicker);
    // Holds an import notice (replacing a held one) and shows it when the list is free.
    void hold(LibraryNotice notice);
    // Shows the held notice when nothing stands in its way; drops it when its sketch is gone.
    void flushPending();
    // The saved tab was opened: the notice goes without waiting.
    void dismiss();
    // A sketch was opened: a held notice about it is no longer news.
    void sketchOpened(const QUuid& id);

signals:
    void noticeChanged();

private:
    void setNotice(std::optional<LibraryNotice> notice);
    void cancelTimer();
    // The timer's steps; each stops when a newer notice has started a timer of its own.
    void afterSave(std::uint64_t generation, const QUuid& id);
    void expire(std::uint64_t generation);

    SorvStore& store_;
    TakeSaver& saver_;
    KitScheduler& scheduler_;
    std::function<bool()> busy_;
    std::optional<LibraryNotice> notice_;
    std::optional<LibraryNotice> pending_;
    std::uint64_t generation_ = 0;
    std::optional<quint64> sleep_;
};

} // namespace sorv
