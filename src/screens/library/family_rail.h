#pragma once

// What the family tab shows of the registry, as plain functions: which entries pass the owner
// filter, the filter's label, the empty state's line, a row's owner chips, and the identifier of
// an entry's own copy. Any thread.

#include "suite/suite_entry.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace sorv {

// The sibling owners the filter offers, in menu order; also the filter's first value.
const QStringList& railFilterOwners();

// Never this app's own entries; others when the filter holds their owner (exact, with case).
bool railEntryVisible(const SuiteEntry& entry, const QSet<QString>& filter);
// "FILTER" with every owner in the filter, else "FILTER · n/3".
QString railFilterLabel(const QSet<QString>& filter);
// The empty state's description: the filter hides other apps' entries, or there are none.
QString railEmptyDescription(const std::vector<SuiteEntry>& registry);
// The owner, then each other app using the entry, in stored order, each once.
QStringList suiteEntryTags(const SuiteEntry& entry);
// The identifier the entry's own copy is made under: byte 0 ^ 0x5A and byte 15 ^ 0xA5.
QUuid ownCopyID(const SuiteEntry& entry);

} // namespace sorv
