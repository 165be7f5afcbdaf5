/*
 * Boils the saver's state, the notice and the show-work flag down to one tab value, and signals
 * the view only when that value really differs. The saver's changes and the setters all lead to
 * refresh(), which derives the whole tab again and compares it with the held one. Taps go the
 * other way: activate() reads the held tab and emits a request with its target.
 */
#include "store/save_status/take_save_pullout_model.h"

#include "store/save_status/saver_state.h"

namespace sorv {

namespace {

bool sameTab(const PulloutTab& a, const PulloutTab& b)
{
    return a.kind == b.kind && a.kicker == b.kicker && a.line == b.line && a.accessibleName == b.accessibleName &&
        a.tint == b.tint && a.showsBar == b.showsBar && a.fraction == b.fraction && a.target == b.target;
}

} // namespace

TakeSavePulloutModel::TakeSavePulloutModel(TakeSaver* saver, QObject* parent) : QObject(parent), saver_(saver)
{
    followSaver(saver, this, &TakeSavePulloutModel::refresh);
    refresh();
}

void TakeSavePulloutModel::setShowWork(bool showWork)
{
    if (showWork_ == showWork)
        return;
    showWork_ = showWork;
    emit inputsChanged();
    refresh();
}

void TakeSavePulloutModel::setNotice(std::optional<PulloutNotice> notice)
{
    // Needs no equality check: a notice hidden behind a running save leaves the derived tab as it
    // was, and refresh() then stays silent.
    notice_ = std::move(notice);
    refresh();
}

void TakeSavePulloutModel::setNotice(const QUuid& id, const QString& label, const QString& kicker)
{
    setNotice(PulloutNotice{id, label, kicker});
}

QString TakeSavePulloutModel::kind() const
{
    switch (tab_.kind) {
    case PulloutTab::Kind::saving:
        return QStringLiteral("saving");
    case PulloutTab::Kind::unsaved:
        return QStringLiteral("unsaved");
    case PulloutTab::Kind::notice:
        return QStringLiteral("notice");
    case PulloutTab::Kind::lost:
        return QStringLiteral("lost");
    case PulloutTab::Kind::none:
        break;
    }
    return QStringLiteral("none");
}

void TakeSavePulloutModel::activate()
{
    if (tab_.kind == PulloutTab::Kind::unsaved)
        emit retryRequested(tab_.target);
    else if (tab_.kind != PulloutTab::Kind::none)
        emit openRequested(tab_.target);
}

void TakeSavePulloutModel::refresh()
{
    // The QPointer reads null once the saver is destroyed; the empty tab then replaces whatever
    // was shown, a notice included.
    const PulloutTab tab = saver_ ? pulloutTab(saverState(*saver_), notice_, showWork_) : PulloutTab{};
    if (sameTab(tab, tab_))
        return;
    tab_ = tab;
    emit tabChanged();
}

} // namespace sorv
