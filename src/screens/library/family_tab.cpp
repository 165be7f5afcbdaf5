/*
 * Keeps the family list's rows in step with the registry and the owner filter, and passes the
 * user's actions on a row to the preview player, the import pipeline or the `open` callback. It
 * starts with every owner checked; a registry signal or toggleFilter() then runs rebuild(). Rows
 * carry the entry's identifier as text, and play(), open() and copy() look the entry up afresh
 * through entry(), so an action on a row whose entry has gone does nothing.
 */
#include "screens/library/family_tab.h"

#include "look/qx_style.h"
#include "platform/base/clock_text.h"
#include "platform/files/json_coding.h"
#include "screens/library/family_rail.h"
#include "screens/library/import_pipeline.h"
#include "preview/preview_player.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"

#include <QColor>
#include <QUrl>

namespace sorv {

FamilyTab::FamilyTab(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    const QStringList& owners = railFilterOwners();
    filter_ = QSet<QString>(owners.begin(), owners.end());
    if (services_.suite)
        connect(services_.suite, &PellimarShared::entriesChanged, this, &FamilyTab::rebuild);
    rebuild();
}

void FamilyTab::rebuild()
{
    QVariantList rows;
    if (services_.suite) {
        for (const SuiteEntry& e : services_.suite->entries()) {
            if (!railEntryVisible(e, filter_))
                continue;
            QVariantList tags;
            // The colour is looked up by the tag as stored; upper case is only for show.
            for (const QString& tag : suiteEntryTags(e))
                tags.append(QVariantMap{{"tag", tag.toUpper()}, {"color", toQColor(qxAppAccent(tag))}});
            QVariantList bins;
            bins.reserve(qsizetype(e.waveform.size()));
            for (float b : e.waveform)
                bins.append(double(b));
            rows.append(QVariantMap{{"id", uuidText(e.id)},
                                    {"title", e.title},
                                    {"owner", e.owner},
                                    {"color", toQColor(qxAppAccent(e.owner))},
                                    {"tags", tags},
                                    {"waveform", bins},
                                    {"duration", outsideDurationText(e.durationSec)}});
        }
    }
    QString empty = railEmptyDescription(services_.suite ? services_.suite->entries() : std::vector<SuiteEntry>());
    // A registry signal that alters nothing on show ends here, without touching the model or
    // signalling.
    if (rows == rows_.rows() && empty == emptyDescription_)
        return;
    rows_.setRows(rows);
    emptyDescription_ = std::move(empty);
    emit rowsChanged();
}

QString FamilyTab::filterLabel() const
{
    return railFilterLabel(filter_);
}

QVariantList FamilyTab::filterOptions() const
{
    QVariantList options;
    for (const QString& owner : railFilterOwners())
        options.append(QVariantMap{{"owner", owner}, {"label", owner.toUpper()}, {"checked", filter_.contains(owner)}});
    return options;
}

const SuiteEntry* FamilyTab::entry(const QString& id) const
{
    if (!services_.suite)
        return nullptr;
    // Text that doesn't parse gives the null identifier, which finds nothing unless an entry
    // carries that one.
    const QUuid uuid = QUuid::fromString(id);
    for (const SuiteEntry& e : services_.suite->entries()) {
        if (e.id == uuid)
            return &e;
    }
    return nullptr;
}

void FamilyTab::haptic()
{
    if (services_.softImpact)
        services_.softImpact();
}

void FamilyTab::play(const QString& id)
{
    const SuiteEntry* e = entry(id);
    if (!e)
        return;
    // entry() finds nothing without a suite, so the pointer is set here. An entry without a path
    // returns before the haptic.
    const auto path = services_.suite->audioPath(*e);
    if (!path)
        return;
    haptic();
    services_.preview.toggle(e->id, QUrl::fromLocalFile(*path));
}

void FamilyTab::open(const QString& id)
{
    // Checked before anything else, so a tap during an import leaves a playing preview alone.
    if (services_.pipeline.running())
        return;
    const SuiteEntry* e = entry(id);
    if (!e)
        return;
    haptic();
    services_.preview.stop();
    const QUuid copy = ownCopyID(*e);
    // The sketch may be stored under the entry's identifier or under that of the user's own copy.
    // Either counts as imported, and the first in store order opens.
    for (const SorvRecording& r : services_.store.recordings()) {
        if (r.id == e->id || r.id == copy) {
            services_.open(r);
            return;
        }
    }
    services_.pipeline.startImport({familyEntrySource(services_.store, *e)}, true);
}

void FamilyTab::copy(const QString& id)
{
    const SuiteEntry* e = entry(id);
    if (!e)
        return;
    services_.preview.stop();
    services_.pipeline.startImport({familyCopySource(services_.store, *e)}, true);
}

void FamilyTab::toggleFilter(const QString& owner)
{
    // Keeps unknown owners out of the filter, whose size railFilterLabel() compares with the owner
    // list.
    if (!railFilterOwners().contains(owner))
        return;
    if (!filter_.remove(owner))
        filter_.insert(owner);
    // Sent apart from rowsChanged, since rebuild() stays silent when the new filter leaves the
    // rows as they were.
    emit filterChanged();
    rebuild();
}

} // namespace sorv
