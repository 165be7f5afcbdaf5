#pragma once

// QML tests load files the way the app does: from one flat module (a folder of links to the QML
// files of the areas they need), each file created once with every warning it prints collected.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>

#include <memory>

namespace sorv::test {

// Links every QML file of `folders` into `module`, by file name.
inline void linkQmlFiles(const QStringList& folders, const QString& module)
{
    for (const QString& folder : folders)
        for (const QString& file : QDir(folder).entryList({"*.qml"}))
            QFile::link(folder + "/" + file, module + "/" + file);
}

// Links every QML file under the source tree's src/ into `module`: the app's whole module, for
// tests that load the root view.
inline void linkAppQmlFiles(const QString& module)
{
    QStringList folders;
    QDirIterator tree(qEnvironmentVariable("SORV_SOURCE_DIR") + "/src", QDir::Dirs | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (tree.hasNext())
        folders << tree.next();
    linkQmlFiles(folders, module);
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
    static QStringList* collected = nullptr;
    QStringList warnings;
    collected = &warnings;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && collected)
            collected->append(text);
    });
    QQmlComponent component(&engine, url);
    QmlCreation result;
    result.object.reset(component.create());
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    collected = nullptr;
    result.error = component.errorString();
    result.warnings = warnings;
    return result;
}

} // namespace sorv::test
