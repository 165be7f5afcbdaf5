/*
 * Sends Tab presses through the app and after each reads the window's active focus item, reported
 * under the nearest object name found going up its parents.
 */
#include "journeys/keyboard_steps.h"

#include "journeys/support/journey_app.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace sorv::test {

namespace {

QQuickItem* namedAround(QQuickItem* item)
{
    while (item && item->objectName().isEmpty())
        item = item->parentItem();
    return item;
}

} // namespace

QString focusedControl(JourneyApp& app)
{
    QQuickItem* named = namedAround(app.window()->activeFocusItem());
    return named ? named->objectName() : QString();
}

QStringList tabWalk(JourneyApp& app, int most)
{
    QStringList reached;
    QQuickItem* first = nullptr;
    for (int i = 0; i < most; ++i) {
        app.key(Qt::Key_Tab);
        QQuickItem* focused = app.window()->activeFocusItem();
        // A press that leaves no focus item still uses up one of the `most` tries.
        if (!focused)
            continue;
        // Items are compared, not names: two unnamed items inside one named parent report the same
        // name and would end the walk early.
        if (focused == first)
            break;
        if (!first)
            first = focused;
        reached << focusedControl(app);
    }
    return reached;
}

bool tabTo(JourneyApp& app, const QString& control)
{
    // The focus is checked before each press, so no key is sent when `control` already has it.
    for (int i = 0; i < 40 && focusedControl(app) != control; ++i)
        app.key(Qt::Key_Tab);
    return focusedControl(app) == control;
}

bool ringShownOn(QQuickItem* control)
{
    if (!control)
        return false;
    // The suffix leaves out the first letter, so "focusRing" and "rowFocusRing" both match.
    for (QQuickItem* child : control->childItems())
        if (child->isVisible() && child->objectName().endsWith(QLatin1String("ocusRing")))
            return true;
    return false;
}

} // namespace sorv::test
