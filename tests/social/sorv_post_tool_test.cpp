// The sorv-post tool refuses a drop whose files named on its command line cannot be read,
// before it signs in or uploads anything (it used to post the drop without them).
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorv::test;

TEST(SorvPostTool, AFileNamedOnTheCommandLineThatCannotBeReadIsRefused)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("idea.m4a"), QByteArray(3000, 'a')));
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.m4a")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo.jpg")).constData(), 0600), 0);
    struct Case {
        QStringList arguments;
        QString refused;
    };
    const Case cases[] = {
        {{"--media", dir.file("missing.m4a")}, dir.file("missing.m4a")},
        {{"--media", dir.file("folder.m4a")}, dir.file("folder.m4a")},
        {{"--media", dir.file("idea.m4a"), "--preview", dir.file("fifo.jpg")}, dir.file("fifo.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.toStdString());
        QProcess tool;
        // Plain http to a port nothing listens on: had it got as far as the network, it would say so.
        tool.start(SORV_POST_TOOL,
                   QStringList{"post", "--allow-http", "--api", "http://127.0.0.1:9", "--plc", "http://127.0.0.1:9"} +
                       c.arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 1);
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(said.startsWith("sorv-post: cannot read " + c.refused)) << said.toStdString();
    }
}
