#pragma once

// Hands one C++-owned object to QML as a singleton, the same object to every engine. Not
// qmlRegisterSingletonInstance: Qt binds such an instance to the first engine that reads it, and
// views, previews and tests make several engines. The object must outlive every engine. Main
// thread, before an engine loads a file that imports `uri`.

#include <QQmlEngine>

namespace sorv {

template <typename T>
void registerQmlSingleton(const char* uri, const char* name, T& object)
{
    qmlRegisterSingletonType<T>(uri, 1, 0, name, [&object](QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(&object, QQmlEngine::CppOwnership);
        return &object;
    });
}

} // namespace sorv
