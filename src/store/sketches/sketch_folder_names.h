#pragma once

// Linux file names are bytes. A sketch folder copied from another system can carry a name that
// is not valid UTF-8, which no QString path reaches: the sketch would be skipped on every load.
// Such a folder is renamed to a fresh UUID, the kind of name the store gives its own folders.
//
// Threads: any thread; called by the store's load before it lists the root.

#include <QString>
#include <QStringList>

namespace sorv {

// Renames every real folder directly under `root` whose name is not valid UTF-8 and that holds a
// "meta.json"; returns the new names. Links and plain files are left alone.
QStringList renameUndecodableSketchFolders(const QString& root);

} // namespace sorv
