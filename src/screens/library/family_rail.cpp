/*
 * Turns registry entries and the set of checked owners into what the family list shows. The caller
 * passes both in, and nothing but the fixed owner list is kept here. Owner tags are compared
 * exactly.
 */
#include "screens/library/family_rail.h"

#include "store/sketches/audio_import.h"
#include "store/sketches/sorv_store.h"

namespace sorv {

namespace {

const QString kOwnTag = QStringLiteral("sorv");

} // namespace

const QStringList& railFilterOwners()
{
    static const QStringList owners{QStringLiteral("vindle"), QStringLiteral("strofe"), QStringLiteral("hobb")};
    return owners;
}

bool railEntryVisible(const SuiteEntry& entry, const QSet<QString>& filter)
{
    return entry.owner != kOwnTag && filter.contains(entry.owner);
}

QString railFilterLabel(const QSet<QString>& filter)
{
    // Only the sizes are compared, so the filter must hold no tag from outside railFilterOwners().
    // With one owner checked the label ends in 1/3.
    if (filter.size() == railFilterOwners().size())
        return QStringLiteral("FILTER");
    return QStringLiteral("FILTER · %1/%2").arg(filter.size()).arg(railFilterOwners().size());
}

QString railEmptyDescription(const std::vector<SuiteEntry>& registry)
{
    // The filter isn't looked at, so the first text holds only when no row is visible.
    const bool othersHidden =
        std::any_of(registry.begin(), registry.end(), [](const SuiteEntry& e) { return e.owner != kOwnTag; });
    return othersHidden ? QStringLiteral("None match the filter — click FILTER to include more apps.")
                        : QStringLiteral("Files from Vindle, Strofe and Hobb appear here once they register into "
                                         "the rail.");
}

QStringList suiteEntryTags(const SuiteEntry& entry)
{
    QStringList tags{entry.owner};
    for (const QString& app : entry.apps) {
        // Chips are told apart by their tag: a tag listed twice shows once.
        if (!tags.contains(app))
            tags.append(app);
    }
    return tags;
}

QUuid ownCopyID(const SuiteEntry& entry)
{
    // The store makes and finds the copy under the same identifier.
    return suiteCopyID(entry.id);
}

} // namespace sorv
