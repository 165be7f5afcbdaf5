#pragma once

// The keyboard's way through the app's window, for the journeys that walk it: where Tab puts the
// focus, and whether it shows there.

#include <QStringList>

class QQuickItem;

namespace sorv::test {

class JourneyApp;

// The named control that holds the window's keyboard focus: the focused item or the nearest item
// around it with an object name ("" when nothing named holds it).
QString focusedControl(JourneyApp& app);

// Tab pressed until the focus comes back to where the walk began (at most `most` presses): the
// controls it reached, in order.
QStringList tabWalk(JourneyApp& app, int most = 40);

// Tab pressed until `control` has the focus; false when a whole walk never got there.
bool tabTo(JourneyApp& app, const QString& control);

// Whether a focus ring shows on `control` (a visible item named "…ocusRing" among its own
// children, or one around it that it lies in).
bool ringShownOn(QQuickItem* control);

} // namespace sorv::test
