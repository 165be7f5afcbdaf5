/*
 * Makes and removes throwaway folders for tests, and reads and writes whole files. The folders go
 * under SORV_TEST_TMP or, when that is unset, the system's temporary folder.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace sorv::test {

TempDir::TempDir()
{
    const QString root = qEnvironmentVariable("SORV_TEST_TMP", QDir::tempPath());
    // Twelve hex digits of a random UUID keep folders of parallel tests apart.
    path_ = root + "/t-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path_);
}

TempDir::~TempDir()
{
    QDir(path_).removeRecursively();
}

QByteArray readFile(const QString& path)
{
    // An unreadable file gives the same empty result as an empty one.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString fixturePath(const QString& relative)
{
    return qEnvironmentVariable("SORV_SOURCE_DIR", QStringLiteral(".")) + "/tests/fixtures/" + relative;
}

} // namespace sorv::test
