// The program file replaced or removed under a running process, as a package upgrade does, with
// a module planted in the working folder: the media module still comes from the folder the
// program was started from, never from the working folder.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kCeilingMs = 60000;

bool copyExecutable(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(MediaModuleAfterAnUpgrade, ComesFromTheProgramsFolderNeverFromTheWorkingFolder)
{
    enum class Then { kept, replaced, removed };
    const struct {
        Then then;
        const char* what;
    } cases[] = {
        {Then::kept, "program kept"}, {Then::replaced, "program replaced"}, {Then::removed, "program removed"}};
    for (const auto& [then, what] : cases) {
        SCOPED_TRACE(what);
        sorv::test::TempDir dir;
        const QString programs = dir.file("app");
        const QString working = dir.file("work");
        ASSERT_TRUE(QDir().mkpath(programs) && QDir().mkpath(working));
        const QString program = programs + "/probe";
        ASSERT_TRUE(copyExecutable(QStringLiteral(SORV_MODULE_PROBE), program));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SORV_PLANTED_MODULE), programs + "/libsorv-media.so"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SORV_PLANTED_MODULE), working + "/libsorv-media.so"));

        QProcess probe;
        probe.setWorkingDirectory(working);
        probe.start(program, {});
        ASSERT_TRUE(probe.waitForStarted(kCeilingMs));
        while (!probe.canReadLine() && probe.waitForReadyRead(kCeilingMs)) {}
        ASSERT_EQ(probe.readLine(), "ready\n");

        if (then == Then::replaced) {
            // What a package manager does: the new file beside the old, renamed over it.
            ASSERT_TRUE(copyExecutable(QStringLiteral(SORV_MODULE_PROBE), program + ".new"));
            ASSERT_EQ(std::rename(QFile::encodeName(program + ".new"), QFile::encodeName(program)), 0);
        } else if (then == Then::removed) {
            ASSERT_TRUE(QFile::remove(program));
        }
        probe.write("load\n");
        ASSERT_TRUE(probe.waitForFinished(kCeilingMs));
        EXPECT_EQ(probe.readAll().toStdString(), "loaded\n");
        // Loaded once, from where the program was started.
        EXPECT_EQ(sorv::test::readFile(working + "/modules-loaded").toStdString(),
                  QFileInfo(programs).canonicalFilePath().toStdString() + "/libsorv-media.so\n");
    }
}

} // namespace
