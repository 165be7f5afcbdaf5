#pragma once

// One call put off to the next turn of the event loop, as Qt.callLater puts one off, but as a
// typed object qmllint can check: `request()` asks for `due` at the next turn, and the requests
// made before that turn are one (the work runs once, over the state the turn ended with). A
// request made while `due` is handled asks for another turn. Main thread (the object's own); a
// call still pending when the object goes away is dropped.

#include <QObject>

namespace sorv {

class LaterCall : public QObject {
    Q_OBJECT

public:
    explicit LaterCall(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void request();

signals:
    void due();

private:
    bool pending_ = false;
};

} // namespace sorv
