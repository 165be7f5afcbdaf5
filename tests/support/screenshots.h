#pragma once

// Where views drawn in tests leave their pictures: <build>/screenshots, for a person to look at
// (the ones worth keeping are copied into docs/screenshots by hand). Main thread.

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace sorv::test {

// The folder, made when missing.
inline QString screenshotsPath()
{
    const QString folder = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

// Lets the scene settle for `settleMs`, then saves the window's picture as `name` in that folder.
inline bool saveScreenshot(QQuickWindow* window, const QString& name, int settleMs = 60)
{
    QTest::qWait(settleMs);
    const QImage shot = window->grabWindow();
    return !shot.isNull() && shot.save(screenshotsPath() + "/" + name);
}

} // namespace sorv::test
