#pragma once

#include <QSettings>

#include <memory>

namespace sorv {

// The standard user defaults: QSettings, organisation "Sorv", INI under $XDG_CONFIG_HOME.
// Keys are used exactly as the app names them ("sorv.vibe").
namespace Settings {

std::unique_ptr<QSettings> user();

// A group's defaults suite: an INI file inside the group's container. Null when the group's
// folder is not available.
std::unique_ptr<QSettings> suite(const QString& groupContainer);

} // namespace Settings
} // namespace sorv
