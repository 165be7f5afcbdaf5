#pragma once

// The kit's node tab: a plate cut by an inward V on its leading edge (the notch faces the
// content, the square edge sits against the window's trailing edge), and the discovery tab
// that shows the training store's newly found step. Main thread only.

#include <QObject>
#include <QPointer>
#include <QPainterPath>
#include <QRectF>
#include <QString>


namespace sorv {

class QXTrainingStore;

namespace QXNotchedTab {
// The notch point's distance inside the leading edge: `depth`, but never past the middle.
double notchInset(double width, double depth);
QPainterPath path(const QRectF& rect, double depth);
} // namespace QXNotchedTab

// The discovery tab as the training store has it: shown while the store holds a newly found step
// (the store hides it after 4.5 s, and a newer discovery restarts that), with the step's title in
// capitals. A tap asks the store for the training sheet, which takes the tab away at once. Of the
// views showing the tab, only the newest (the sheet over the window) shows it.
class DiscoveryTabModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("onboarding/qx_training_store.h")
    Q_PROPERTY(sorv::QXTrainingStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY tabChanged)
    // The step's title in capitals.
    Q_PROPERTY(QString line READ line NOTIFY tabChanged)
    Q_PROPERTY(QString kicker READ kicker CONSTANT)

public:
    explicit DiscoveryTabModel(QObject* parent = nullptr);
    ~DiscoveryTabModel() override;

    QXTrainingStore* store() const;
    void setStore(QXTrainingStore* store);

    bool shown() const;
    QString line() const;
    QString kicker() const { return QStringLiteral("TASK NODE DISCOVERED"); }

    Q_INVOKABLE void tap();

signals:
    void storeChanged();
    void tabChanged();
    void openTraining();

private:
    QPointer<QXTrainingStore> store_;
    QMetaObject::Connection storeTab_;
    QMetaObject::Connection storeOverlays_;
};

} // namespace sorv
