#pragma once

// What a QML view that loads and runs cleanly must not print, collected for the test:
//
//     QmlWarnings warnings;
//     … load, click, render …
//     EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
//
// Threads: made and ended on the test's thread.

#include <QStringList>
#include <QtGlobal>

namespace sorv::test {

// Collects every warning, critical or fatal message printed while it lives (one collector at a
// time; the handler before it is put back when it goes).
class QmlWarnings {
public:
    QmlWarnings()
    {
        collected() = &warnings_;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && collected())
                collected()->append(text);
        });
    }
    ~QmlWarnings()
    {
        qInstallMessageHandler(previous_);
        collected() = nullptr;
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;
    const QStringList& list() const { return warnings_; }

private:
    static QStringList*& collected()
    {
        static QStringList* list = nullptr;
        return list;
    }
    QStringList warnings_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace sorv::test
