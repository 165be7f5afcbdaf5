#pragma once

// Which training steps the user has found, in which version, and which of them the training
// sheet has not shown yet; kept in the user settings. A newly found step shows the discovery
// tab for 4.5 s. Main thread only.

#include "onboarding/qx_training.h"
#include "platform/scheduler/delay_scheduler.h"

#include <QObject>
#include <QSet>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QSettings;

namespace sorv {

class QXTrainingStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(bool hasTab READ hasTab NOTIFY tabChanged)
    Q_PROPERTY(QString tabTitle READ tabTitle NOTIFY tabChanged)

public:
    static constexpr const char* kDoneKey = "qx.training.done";
    static constexpr const char* kUnseenKey = "qx.training.unseen";
    static constexpr const char* kFoundKey = "qx.training.foundIn";
    static constexpr std::chrono::nanoseconds kTabTime = std::chrono::milliseconds(4500);

    // Loads the stored progress. `defaults` and `scheduler` must outlive the store.
    QXTrainingStore(std::vector<QXTraining::Track> tracks, QSettings& defaults, DelayScheduler& scheduler,
                    std::optional<QString> legacyFoundIn = std::nullopt, QObject* parent = nullptr);
    ~QXTrainingStore() override;

    const std::vector<QXTraining::Track>& tracks() const { return tracks_; }
    const QSet<QString>& done() const { return done_; }
    const QSet<QString>& unseen() const { return unseen_; }
    const std::map<QString, QString>& foundIn() const { return foundIn_; }

    std::vector<QXTraining::Step> allSteps() const;
    // (found, total) over every step, or over the given ones.
    std::pair<int, int> foundSteps() const;
    std::pair<int, int> foundSteps(const std::vector<QXTraining::Step>& steps) const;
    std::optional<QString> foundVersion(const QString& id) const;

    // Records that the user did the thing a step describes; a done or unknown id does nothing.
    Q_INVOKABLE void mark(const QString& id);
    Q_INVOKABLE void markAllSeen();
    void persist();

    bool showing() const { return showing_; }
    void setShowing(bool showing);
    const std::optional<QXTraining::Step>& tab() const { return tab_; }
    void setTab(std::optional<QXTraining::Step> step);
    // Shows the discovery tab for a step, replacing any tab with a fresh 4.5 s.
    void showTab(const QXTraining::Step& step);
    // The training sheet on request: the discovery tab goes at once and its hide never runs.
    Q_INVOKABLE void requestSheet();

    // The views that lay the discovery tab over their content, in the order they came: a sheet's
    // comes after the window's and covers it, so only the newest shows the tab (a sheet on the
    // desktop leaves the window around it in sight, and the step would show twice).
    void addTabOverlay(const QObject* overlay);
    void removeTabOverlay(const QObject* overlay);
    bool isFrontTabOverlay(const QObject* overlay) const;

signals:
    void doneChanged();
    void unseenChanged();
    void foundInChanged();
    void showingChanged();
    void tabChanged();
    void tabOverlaysChanged();

private:
    void load();
    bool hasTab() const { return tab_.has_value(); }
    QString tabTitle() const { return tab_ ? tab_->title : QString(); }

    std::vector<QXTraining::Track> tracks_;
    QSettings& defaults_;
    DelayScheduler& scheduler_;
    std::optional<QString> legacyFoundIn_;
    QSet<QString> done_;
    QSet<QString> unseen_;
    std::map<QString, QString> foundIn_;
    bool showing_ = false;
    std::optional<QXTraining::Step> tab_;
    std::optional<DelayScheduler::Id> hideTask_;
    std::vector<const QObject*> tabOverlays_;
};

} // namespace sorv
