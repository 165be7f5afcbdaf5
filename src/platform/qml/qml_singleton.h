#pragma once

// One C++-owned object handed to QML as a singleton, the same object to every engine (views,
// previews and tests make several). The type declares itself to QML as a singleton
// (QML_SINGLETON, in its header or in a QML_FOREIGN declaration) with a `create` that returns
// QmlSingleton<T>::create(engine, js), so qmllint and the module's type description know it; the
// composition root hands the object in with QmlSingleton<T>::provide before any engine loads a
// file that imports the module, and the object outlives every engine. An engine creates its
// singleton once, on first use: an object handed in later reaches only engines that had not used
// it yet. Main thread only.

#include <QJSEngine>
#include <QQmlEngine>
#include <QtGlobal>

namespace sorv {

template <typename T>
class QmlSingleton {
public:
    static void provide(T& object) { object_ = &object; }

    static T* create(QQmlEngine*, QJSEngine*)
    {
        if (!object_)
            qFatal("%s read by QML before the app handed it in", T::staticMetaObject.className());
        QJSEngine::setObjectOwnership(object_, QJSEngine::CppOwnership);
        return object_;
    }

private:
    static inline T* object_ = nullptr;
};

} // namespace sorv
