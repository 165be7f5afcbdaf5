#pragma once

#include "suite/suite_item.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace sorv {

// A pool of audio items the family's apps share: one folder per item in the family group's
// "audio" folder, holding "audio.wav", an optional "peaks.bin" and "suite.json". Synchronous
// file operations without state; any thread.
namespace SuitePool {

// The item's folder name: ":" and "/" become "_". Empty when the result could name anything
// but one folder directly inside the pool (".", "..", empty, too long).
QString folderName(const QString& id);

bool publish(const QString& id, const QString& sourceApp, const QString& sourceId, const QString& name,
             double durationSec, double sampleRate, Date createdAt, Date updatedAt, Date sourceModified,
             const QString& sourceAudio, const std::optional<QString>& sourcePeaks);
void overwrite(const QString& id, const QString& sourceApp, const QString& sourceId, const QString& name,
               double durationSec, double sampleRate, const QByteArray& audio, const std::optional<QByteArray>& peaks,
               Date now);
std::optional<SuiteItem> read(const QString& id);
bool exists(const QString& id);
std::vector<SuiteItem> list();
void reconcile(const QString& sourceApp, const QSet<QString>& liveIds);
void remove(const QString& id);

} // namespace SuitePool
} // namespace sorv
