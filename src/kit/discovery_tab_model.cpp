/*
 * Draws the notched plate's outline and mirrors the store's tab for the view. The model registers
 * itself with its store as an overlay and leaves again when the store changes or the model dies.
 * Its properties are computed from the store on each read, so the store's signals are simply
 * passed on as tabChanged.
 */
#include "kit/discovery_tab_model.h"

#include "onboarding/qx_training_store.h"

#include <algorithm>

namespace sorv {

double QXNotchedTab::notchInset(double width, double depth)
{
    // A depth of 8 stays 8 at width 40 but becomes 5 at width 10.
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
    if (store_)
        store_->removeTabOverlay(this);
}

QXTrainingStore* DiscoveryTabModel::store() const
{
    return store_;
}

void DiscoveryTabModel::setStore(QXTrainingStore* store)
{
    if (store_ == store)
        return;
    // Disconnected first, so nothing the old store emits while it drops this overlay reaches the
    // model's views.
    disconnect(storeTab_);
    disconnect(storeOverlays_);
    if (store_)
        store_->removeTabOverlay(this);
    store_ = store;
    if (store) {
        store->addTabOverlay(this);
        storeTab_ = connect(store, &QXTrainingStore::tabChanged, this, &DiscoveryTabModel::tabChanged);
        // Another view's tab coming over this one, or going.
        storeOverlays_ = connect(store, &QXTrainingStore::tabOverlaysChanged, this, &DiscoveryTabModel::tabChanged);
    }
    emit storeChanged();
    emit tabChanged();
}

bool DiscoveryTabModel::shown() const
{
    return store_ && store_->tab().has_value() && store_->isFrontTabOverlay(this);
}

QString DiscoveryTabModel::line() const
{
    // shown() also proves that the store and its tab exist, which the dereference relies on.
    return shown() ? store_->tab()->title.toUpper() : QString();
}

void DiscoveryTabModel::tap()
{
    if (store_)
        store_->requestSheet();
    emit openTraining();
}

} // namespace sorv
