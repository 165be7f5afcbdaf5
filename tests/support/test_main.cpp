// The main of every test binary: a Qt application object, then GoogleTest. Every test starts with
// a private temporary HOME, XDG folders, documents folder and user settings file of its own, so
// no test touches the user's files or sees what an earlier test of the same binary left behind.
// A live test runs on the JACK server ctest gave it.
#include "support/allotted_jack_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#ifdef SORV_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>

namespace {

// Points the environment (and Qt's user settings path, which Qt reads only once) at fresh
// folders under `root`.
void enterPrivateFolders(const QString& root)
{
    for (const char* sub : {"home", "config", "data", "cache", "docs", "tmp"})
        QDir().mkpath(root + "/" + sub);
    const QByteArray base = root.toUtf8();
    ::setenv("HOME", (base + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    ::setenv("SORV_DOCUMENTS_DIR", (base + "/docs").constData(), 1);
    ::setenv("SORV_TEST_TMP", (base + "/tmp").constData(), 1);
    for (const char* group : {"SORV_FAMILY_GROUP_DIR", "SORV_CAPTURE_GROUP_DIR", "SORV_VINDLE_GROUP_DIR"})
        ::unsetenv(group);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, root + "/config");
}

// Gives each test its own folders under the binary's temporary root and removes them after it.
class PrivateFoldersPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit PrivateFoldersPerTest(QString root) : root_(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        current_ = root_ + "/test-" + QString::number(++count_);
        enterPrivateFolders(current_);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QDir(current_).removeRecursively();
        enterPrivateFolders(root_ + "/between");
    }

private:
    QString root_;
    QString current_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    sorv::test::useAllottedJackServer();
    QTemporaryDir root(QDir::tempPath() + "/sorv-test-XXXXXX");
    enterPrivateFolders(root.path() + "/between");
#ifdef SORV_DEFAULT_SOURCE_DIR
    ::setenv("SORV_SOURCE_DIR", SORV_DEFAULT_SOURCE_DIR, 0);
    ::setenv("SORV_BINARY_DIR", SORV_DEFAULT_BINARY_DIR, 0);
#endif
#ifdef SORV_TEST_GUI
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's offscreen platform makes its OpenGL contexts on whatever X server DISPLAY names. Tests
    // set DISPLAY for xdg-open's sake (support/desktop_home.h); the programs under test must never
    // reach a display that is someone else's (a session's, another test's Xvfb), whose going away
    // ends them with Xlib's fatal IO error.
    ::setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 1);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateFoldersPerTest(root.path()));
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("Sorv");
    TestApplication::setApplicationName("Sorv");
    return RUN_ALL_TESTS();
}
