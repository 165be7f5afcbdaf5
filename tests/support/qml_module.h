#pragma once

// QML tests load files the way the app does: from the app's QML modules, carried in the resources
// of the libraries they link, and their own harness files from the source tree (importing those
// modules as the app's files do); each file created once with every warning it prints collected.

#include "support/qml_warnings.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace sorv::test {

// A QML file as a test loads it: from the app's module `uri` when the module has one by that
// name, else the test's own file in tests/<testFolder> of the source tree.
inline QUrl qmlFile(const QString& uri, const QString& testFolder, const QString& name)
{
    const QString inModule = ":/qt-project.org/imports/" + QString(uri).replace('.', '/') + "/" + name;
    if (QFile::exists(inModule))
        return QUrl("qrc" + inModule);
    return QUrl::fromLocalFile(qEnvironmentVariable("SORV_SOURCE_DIR") + "/tests/" + testFolder + "/" + name);
}

struct QmlCreation {
    std::unique_ptr<QObject> object;
    QString error;
    // Every warning, critical or fatal message printed while it was created.
    QStringList warnings;
};

// Creates the file's root object and lets pending events run, collecting what it prints.
inline QmlCreation createQml(QQmlEngine& engine, const QUrl& url)
{
    QmlCreation result;
    {
        QmlWarnings warnings;
        QQmlComponent component(&engine, url);
        result.object.reset(component.create());
        QCoreApplication::processEvents();
        result.error = component.errorString();
        result.warnings = warnings.list();
    }
    return result;
}

} // namespace sorv::test
