#pragma once

// Where tests leave the pictures they draw: <build>/screenshots, for a person to look at, never the
// source tree (scripts/screenshots copies the ones worth keeping into docs/screenshots). Any thread.

#include <QDir>
#include <QString>

namespace sorv::test {

// The folder, made when missing.
inline QString screenshotsPath()
{
    const QString folder = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

} // namespace sorv::test
