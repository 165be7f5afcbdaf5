#include "kit/pullout_tab_model.h"

namespace sorv {

QVariant PulloutTabModel::barFraction() const
{
    if (!tab_ || !tab_->barFraction)
        return {};
    return *tab_->barFraction;
}

void PulloutTabModel::activate()
{
    // A copy: the tap may change what the tab is derived from, and with it the tab.
    const std::optional<ColumnTab> tab = tab_;
    if (!tab)
        return;
    if (tab->tap != ColumnTab::Tap::openSketch)
        tap(*tab);
    else if (tab->id)
        emit openRequested(*tab->id);
}

void PulloutTabModel::publish(std::optional<ColumnTab> tab)
{
    if (tab_ == tab)
        return;
    tab_ = std::move(tab);
    emit tabChanged();
}

} // namespace sorv
