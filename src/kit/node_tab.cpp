/*
 * Outlines the notched plate and runs the discovery tab's cycle of showing and hiding. The
 * optional title is the whole shown state, and at most one hide is pending, since discover cancels
 * the old one before it schedules the next.
 */
#include "kit/node_tab.h"

#include "kit/kit_services.h"

#include <algorithm>

namespace sorv {

double QXNotchedTab::notchInset(double width, double depth)
{
    // Width 20 and depth 14 give 10, the middle; width 40 gives the full 14.
    return std::min(width * 0.5, depth);
}

QPainterPath QXNotchedTab::path(const QRectF& rect, double depth)
{
    QPainterPath p;
    p.moveTo(rect.left(), rect.top());
    p.lineTo(rect.right(), rect.top());
    p.lineTo(rect.right(), rect.bottom());
    p.lineTo(rect.left(), rect.bottom());
    p.lineTo(rect.left() + notchInset(rect.width(), depth), rect.center().y());
    p.closeSubpath();
    return p;
}

DiscoveryTabModel::DiscoveryTabModel(QObject* parent) : QObject(parent)
{}

DiscoveryTabModel::~DiscoveryTabModel()
{
    cancelHide();
}

void DiscoveryTabModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
}

KitScheduler* DiscoveryTabModel::scheduler() const
{
    // A scheduler set directly wins over the one from the services.
    if (scheduler_)
        return scheduler_;
    return services_ ? &services_->scheduler() : nullptr;
}

void DiscoveryTabModel::cancelHide()
{
    if (hide_ && scheduler())
        scheduler()->cancel(*hide_);
    hide_.reset();
}

void DiscoveryTabModel::setTitle(std::optional<QString> title)
{
    if (title_ == title)
        return;
    title_ = std::move(title);
    emit tabChanged();
}

void DiscoveryTabModel::discover(const QString& title)
{
    cancelHide();
    setTitle(title);
    // With no scheduler the tab stays until it is tapped.
    if (KitScheduler* clock = scheduler()) {
        hide_ = clock->schedule(kShowSeconds, [this] {
            // Cleared before the title changes: a tabChanged handler may call discover, and its
            // new hide must not be forgotten here.
            hide_.reset();
            setTitle(std::nullopt);
        });
    }
}

void DiscoveryTabModel::tap()
{
    cancelHide();
    setTitle(std::nullopt);
    emit openTraining();
}

} // namespace sorv
