#pragma once

// The kit's node tab: a plate cut by an inward V on its leading edge (the notch faces the
// content, the square edge sits against the window's trailing edge), and the discovery tab
// that shows a newly found training step for 4.5 s.

#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

namespace sorv {

class KitScheduler;
class KitServices;

namespace QXNotchedTab {
// The notch point's distance inside the leading edge: `depth`, but never past the middle.
double notchInset(double width, double depth);
QPainterPath path(const QRectF& rect, double depth);
} // namespace QXNotchedTab

// Shows one discovered step at a time: a newer discovery replaces the tab at once and restarts
// the 4.5 s hide, so an older hide never takes the newer tab away. A tap hides the tab and asks
// for the training sheet.
class DiscoveryTabModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY tabChanged)
    // The step's title in capitals.
    Q_PROPERTY(QString line READ line NOTIFY tabChanged)
    Q_PROPERTY(QString kicker READ kicker CONSTANT)

public:
    static constexpr double kShowSeconds = 4.5;

    explicit DiscoveryTabModel(QObject* parent = nullptr);
    ~DiscoveryTabModel() override;

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    void setScheduler(KitScheduler* scheduler) { scheduler_ = scheduler; }

    bool shown() const { return title_.has_value(); }
    QString line() const { return title_ ? title_->toUpper() : QString(); }
    QString kicker() const { return QStringLiteral("TASK NODE DISCOVERED"); }

    Q_INVOKABLE void discover(const QString& title);
    Q_INVOKABLE void tap();

signals:
    void servicesChanged();
    void tabChanged();
    void openTraining();

private:
    KitScheduler* scheduler() const;
    void cancelHide();
    void setTitle(std::optional<QString> title);

    KitServices* services_ = nullptr;
    KitScheduler* scheduler_ = nullptr;
    std::optional<QString> title_;
    std::optional<quint64> hide_;
};

} // namespace sorv
