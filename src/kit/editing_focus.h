#pragma once

// Ends text editing the way desktop windows do: a mouse press anywhere outside the text field
// that has the keyboard takes the keyboard from it (the field sees its editing finished), so the
// window's shortcuts work again. The press itself goes on to whatever is under it. Main thread;
// it lives as long as the window it watches.

#include <QObject>

class QQuickWindow;

namespace sorv {

class EditingFocus : public QObject {

public:
    // Watches `window`, which becomes its parent.
    explicit EditingFocus(QQuickWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace sorv
