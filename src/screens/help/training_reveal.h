#pragma once

// One presentation of the training sheet: which steps show as checked, which row is
// highlighted, and the catch-up that checks the steps found since the last viewing one after
// another — the first 0.72 s after the list shows, each further one 0.86 s later — and marks them
// seen only once every one was shown. Stopping it (the sheet closed) leaves them unseen, so the
// next presentation plays them again. Make one per presentation. Main thread only.

#include "onboarding/qx_training.h"
#include "platform/scheduler/delay_scheduler.h"
#include "screens/help/help_services.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace sorv {

class QXTrainingStore;

class TrainingReveal : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::HelpServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // [{id, title, steps: [{id, title, line}]}]
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY servicesChanged)
    Q_PROPERTY(QStringList checked READ checked NOTIFY checkedChanged)
    Q_PROPERTY(QString focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(bool userScrolled READ userScrolled NOTIFY userScrolledChanged)
    // "3 / 8"
    Q_PROPERTY(QString counter READ counter NOTIFY counterChanged)

public:
    static constexpr std::chrono::milliseconds kFirstWait{420};
    static constexpr std::chrono::milliseconds kFocusToCheck{300};
    static constexpr std::chrono::milliseconds kAfterCheck{560};

    explicit TrainingReveal(QObject* parent = nullptr);
    // For a host without QML: the store and the clock directly.
    TrainingReveal(QXTrainingStore& store, DelayScheduler& scheduler, QObject* parent = nullptr);
    ~TrainingReveal() override;

    HelpServices* services() const { return services_; }
    void setServices(HelpServices* services);
    QVariantList tracks() const;
    QStringList checked() const { return checked_; }
    QString focus() const { return focus_; }
    bool userScrolled() const { return userScrolled_; }
    QString counter() const;
    // "2/5": the checked steps of a track over its steps.
    Q_INVOKABLE QString trackCounter(int track) const;
    // The version a checked step was found in; empty when none is known.
    Q_INVOKABLE QString foundVersion(const QString& id) const;

    // The list came on screen: runs the catch-up once per presentation.
    Q_INVOKABLE void start();
    // The list left the screen: the catch-up ends where it is, nothing is marked seen.
    Q_INVOKABLE void stop();
    // A drag, wheel or touchpad scroll by the user: no more automatic scrolling.
    Q_INVOKABLE void userScroll();

signals:
    void servicesChanged();
    void checkedChanged();
    // The counter reads the store's step count too, so it changes with the services.
    void counterChanged();
    void focusChanged();
    void userScrolledChanged();
    // Centre this step's row (only while the user has not scrolled).
    void scrollRequested(const QString& id);

private:
    void bind(QXTrainingStore* store, DelayScheduler* scheduler);
    void after(std::chrono::milliseconds wait, void (TrainingReveal::*next)());
    void focusNext();
    void checkCurrent();
    void advance();
    void finish();
    bool currentStillDone() const;
    void setChecked(QStringList ids);
    void setFocus(const QString& id);

    QPointer<HelpServices> services_;
    QXTrainingStore* store_ = nullptr;
    DelayScheduler* scheduler_ = nullptr;
    QStringList checked_;
    QString focus_;
    bool caughtUp_ = false;
    bool userScrolled_ = false;
    std::vector<QXTraining::Step> fresh_;
    std::size_t index_ = 0;
    std::optional<DelayScheduler::Id> pending_;
};

} // namespace sorv
