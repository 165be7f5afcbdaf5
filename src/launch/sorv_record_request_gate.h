#pragma once

// Keeps the what's-new sheet off a recording the user asked for from outside the app, and closes
// the training sheet when such a request arrives. The root's what's-new sheet shows while
// `whatsNewShown`; a sheet withdrawn because a request became active is not a dismissal, so the
// notes come back once the request is done. Changes are looked at once per turn of the event
// loop, as a view would. Main thread only.

#include <QObject>

namespace sorv {

class QXTrainingStore;
class QXWhatsNewStore;
class SorvRecordRequest;

class SorvRecordRequestGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool whatsNewShown READ whatsNewShown NOTIFY whatsNewShownChanged)

public:
    SorvRecordRequestGate(SorvRecordRequest& request, QXWhatsNewStore& whatsNew, QXTrainingStore& training,
                          QObject* parent = nullptr);

    bool whatsNewShown() const { return shown_; }
    // The user closed the what's-new sheet (its button, Escape, a click outside): the notes were
    // seen. Ignored while the sheet is withdrawn.
    Q_INVOKABLE void whatsNewClosed();

signals:
    void whatsNewShownChanged();

private:
    void scheduleUpdate();
    void update();

    SorvRecordRequest& request_;
    QXWhatsNewStore& whatsNew_;
    QXTrainingStore& training_;
    bool active_ = false;
    bool shown_ = false;
    bool updateQueued_ = false;
};

} // namespace sorv
