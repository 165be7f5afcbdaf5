// The app as scripts/run installs it: the build's app component installed into a prefix of the
// test's own with scripts/run's own command, then the installed launcher started offscreen in
// fresh folders. It reaches its window and imports an M4A through the media module installed
// beside it; without that module its log names the file it missed and why.
#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace sorv;

namespace {

// Generous: the machine may be busy with three times its cores.
constexpr int kCeilingMs = 180000;

// Runs `program` to its end; false (with what it said in `output`) when it failed.
bool run(const QString& program, const QStringList& arguments, QString& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kCeilingMs);
    output = QString::fromLocal8Bit(process.readAll());
    if (!finished)
        process.kill();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Waits for the end of the import the driver asked for: true when it imported, false when it
// failed or never ended.
bool importEnds(test::SorvProcess& sorv)
{
    QDeadlineTimer deadline(kCeilingMs);
    while (!deadline.hasExpired()) {
        if (sorv.waitForEvent(QStringLiteral("import.done"), 1, 200))
            return true;
        if (sorv.eventCount(QStringLiteral("import.fail")) > 0)
            return false;
    }
    return false;
}

// The folder of the sketch called `name` in `sketches`; empty when there is none.
QString sketchNamed(const QString& sketches, const QString& name)
{
    for (const QString& folder : QDir(sketches).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = sketches + "/" + folder;
        if (QJsonDocument::fromJson(test::readFile(path + "/meta.json")).object().value("name").toString() == name)
            return path;
    }
    return {};
}

// The installed launcher, in fresh folders under `root`, with the import driver in it asked to
// import `file` once the window is up.
std::unique_ptr<test::SorvProcess> launch(const QString& root, const QString& prefix, const QString& file)
{
    auto sorv = std::make_unique<test::SorvProcess>(root, prefix + "/bin/sorv");
    sorv->setEnvironment("LD_PRELOAD", QStringLiteral(SORV_IMPORT_DRIVER));
    sorv->setEnvironment("SORV_TEST_IMPORT", file);
    return sorv;
}

TEST(InstalledApp, StartsFromItsPrefixAndImportsAnM4AThroughTheModuleBesideIt)
{
    test::TempDir dir;
    const QString prefix = dir.file("prefix");
    QString said;
    ASSERT_TRUE(
        run(QStringLiteral(SORV_CMAKE_COMMAND),
            {"--install", qEnvironmentVariable("SORV_BINARY_DIR"), "--prefix", prefix, "--component", "app", "--strip"},
            said))
        << said.toStdString();
    const QString app = QFileInfo(prefix + "/libexec/sorv/sorv").canonicalFilePath();
    const QString module = QFileInfo(prefix + "/libexec/sorv/libsorv-media.so").canonicalFilePath();
    ASSERT_FALSE(app.isEmpty()) << said.toStdString();
    ASSERT_FALSE(module.isEmpty()) << said.toStdString();
    EXPECT_TRUE(test::readFile(prefix + "/share/applications/sorv.desktop")
                    .contains(QFile::encodeName("\nExec=" + prefix + "/bin/sorv\n")));
    const QString tone = dir.file("tone.m4a");
    ASSERT_TRUE(QFile::copy(test::fixturePath("social/idea.m4a"), tone));

    {
        SCOPED_TRACE("installed with its module");
        auto sorv = launch(dir.file("first"), prefix, tone);
        ASSERT_TRUE(sorv->start({}, kCeilingMs)) << sorv->log().toStdString();
        // The launcher became the installed app.
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(sorv->pid())).symLinkTarget(), app);
        ASSERT_TRUE(importEnds(*sorv)) << sorv->log().toStdString();
        EXPECT_TRUE(
            test::readFile(QStringLiteral("/proc/%1/maps").arg(sorv->pid())).contains(QFile::encodeName(module)));
        // Beside the sketch a first launch makes, the import: its tape holds the decoded sound.
        EXPECT_GT(QFileInfo(sketchNamed(sorv->sketchesPath(), "tone") + "/tape.f32").size(), 0)
            << sorv->log().toStdString();
        EXPECT_EQ(sorv->eventCount("media.module.fail"), 0) << sorv->log().toStdString();
        EXPECT_EQ(sorv->terminate(kCeilingMs), 0);
    }

    {
        SCOPED_TRACE("installed without its module");
        ASSERT_TRUE(QFile::remove(module));
        auto sorv = launch(dir.file("second"), prefix, tone);
        ASSERT_TRUE(sorv->start({}, kCeilingMs)) << sorv->log().toStdString();
        EXPECT_FALSE(importEnds(*sorv));
        EXPECT_EQ(sorv->eventCount("import.fail"), 1) << sorv->log().toStdString();
        ASSERT_EQ(sorv->eventCount("media.module.fail"), 1) << sorv->log().toStdString();
        const QString line = sorv->log().section("media.module.fail", 1).section('\n', 0, 0);
        EXPECT_TRUE(line.contains("path=" + module + " ")) << line.toStdString();
        EXPECT_TRUE(line.contains("No such file")) << line.toStdString();
        EXPECT_EQ(sorv->terminate(kCeilingMs), 0);
    }
}

} // namespace
