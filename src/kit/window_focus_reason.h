#pragma once

#include <QObject>

class QQuickWindow;

namespace sorv {

// The reason of the last focus change in one window. Its focus event goes to the innermost item
// that gets the focus, before the items around it are told that they have it. Made on first use
// as a child of the window; main thread.
class WindowFocusReason : public QObject {
    Q_OBJECT

public:
    static WindowFocusReason& of(QQuickWindow& window);
    Qt::FocusReason last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFocusReason(QQuickWindow& window);

    QQuickWindow& window_;
    Qt::FocusReason last_ = Qt::OtherFocusReason;
};

} // namespace sorv
