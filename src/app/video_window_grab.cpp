/*
 * Finds the visible items that declare the marker property, sets it on them, grabs the window and
 * clears it again, all in one call.
 */
#include "app/video_window_grab.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace sorv {

namespace {

constexpr const char* kHiddenFromVideo = "hiddenFromVideo";

void collectShown(QQuickItem* item, std::vector<QPointer<QQuickItem>>& out)
{
    if (!item->isVisible())
        return;
    // Only the property's existence counts, not its value. The walk stops at a match, so marked
    // items nested inside another are left alone.
    if (item->metaObject()->indexOfProperty(kHiddenFromVideo) >= 0) {
        out.emplace_back(item);
        return;
    }
    for (QQuickItem* child : item->childItems())
        collectShown(child, out);
}

void setHidden(const std::vector<QPointer<QQuickItem>>& items, bool hidden)
{
    // A QPointer turns null when its item is destroyed, so one deleted during the grab is skipped.
    for (const QPointer<QQuickItem>& item : items)
        if (item)
            item->setProperty(kHiddenFromVideo, hidden);
}

} // namespace

QImage grabWindowForVideo(QQuickWindow& window)
{
    std::vector<QPointer<QQuickItem>> controls;
    if (QQuickItem* content = window.contentItem())
        collectShown(content, controls);
    setHidden(controls, true);
    QImage picture = window.grabWindow();
    setHidden(controls, false);
    return picture;
}

} // namespace sorv
