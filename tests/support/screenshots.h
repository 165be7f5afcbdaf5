#pragma once

// A Qt Quick window's picture saved where tests leave their pictures (screenshots_folder.h). Main thread.

#include "support/screenshots_folder.h"

#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace sorv::test {

// Lets the scene settle for `settleMs`, then saves the window's picture as `name` in that folder.
inline bool saveScreenshot(QQuickWindow* window, const QString& name, int settleMs = 60)
{
    QTest::qWait(settleMs);
    const QImage shot = window->grabWindow();
    return !shot.isNull() && shot.save(screenshotsPath() + "/" + name);
}

} // namespace sorv::test
