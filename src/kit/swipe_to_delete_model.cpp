/*
 * Turns drag translations, taps and button presses into one offset for a sliding card. The first
 * sideways movement stores the current offset as a base, later movements add their translation to
 * that base, and the end of the drag drops it and snaps.
 */
#include "kit/swipe_to_delete_model.h"

#include "kit/kit_services.h"

#include <algorithm>
#include <cmath>

namespace sorv {

SwipeToDeleteModel::SwipeToDeleteModel(QObject* parent) : QObject(parent)
{}

void SwipeToDeleteModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
}

void SwipeToDeleteModel::setButtonWidth(qreal w)
{
    if (buttonWidth_ == w)
        return;
    buttonWidth_ = w;
    emit buttonWidthChanged();
    // A narrower button moves the open limit: a card open at -112 with width 56 is pulled to -80
    // by a width of 40.
    setOffset(std::clamp(offset_, -2 * buttonWidth_, 0.0));
}

void SwipeToDeleteModel::setOffset(qreal offset)
{
    if (offset_ == offset)
        return;
    offset_ = offset;
    emit offsetChanged();
}

void SwipeToDeleteModel::setDragBase(std::optional<qreal> base)
{
    const bool was = dragBase_.has_value();
    dragBase_ = base;
    if (was != dragBase_.has_value())
        emit followingChanged();
}

void SwipeToDeleteModel::dragChanged(qreal tx, qreal ty)
{
    if (!dragBase_) {
        // Exactly diagonal travel is not enough to take the drag over.
        if (!(std::abs(tx) > std::abs(ty)))
            return;
        setDragBase(offset_);
    }
    // From open at -112, a translation of 30 gives -82 and one of 200 stops at 0.
    setOffset(std::min(std::max(*dragBase_ + tx, -2 * buttonWidth_), 0.0));
}

void SwipeToDeleteModel::dragEnded()
{
    if (!dragBase_)
        return;
    // Leave following first, so the snap below is animated.
    setDragBase(std::nullopt);
    // With width 56, -57 opens to -112 while exactly -56 closes.
    setOffset(offset_ < -buttonWidth_ ? -2 * buttonWidth_ : 0.0);
}

void SwipeToDeleteModel::tap()
{
    if (offset_ == 0) {
        emit tapped();
        return;
    }
    setOffset(0);
}

void SwipeToDeleteModel::closeButton()
{
    softImpact();
    setOffset(0);
}

void SwipeToDeleteModel::deleteButton()
{
    softImpact();
    setOffset(0);
    emit deleteRequested();
}

void SwipeToDeleteModel::softImpact()
{
    if (services_)
        services_->haptics()->softImpact();
}

} // namespace sorv
