#pragma once

#include <QString>

#include <string>

namespace sorv::test {

// A fresh folder under the test's private temporary root, removed when it goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const QString& path() const { return path_; }
    std::string str() const { return path_.toStdString(); }
    QString file(const QString& name) const { return path_ + "/" + name; }

private:
    QString path_;
};

// Reads and writes whole files, for fixtures.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// The source tree's tests/fixtures folder.
QString fixturePath(const QString& relative);

} // namespace sorv::test
