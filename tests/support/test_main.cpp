// The main of every test binary: a private temporary HOME and XDG folders (so no test touches
// the user's files or settings), then a Qt application object, then GoogleTest.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifdef SORV_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/sorv-test-XXXXXX");
    const QByteArray root = home.path().toUtf8();
    for (const char* sub : {"home", "config", "data", "cache", "docs", "tmp"})
        QDir().mkpath(home.path() + "/" + sub);
    ::setenv("HOME", (root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    ::setenv("SORV_DOCUMENTS_DIR", (root + "/docs").constData(), 1);
    ::setenv("SORV_TEST_TMP", (root + "/tmp").constData(), 1);
#ifdef SORV_DEFAULT_SOURCE_DIR
    ::setenv("SORV_SOURCE_DIR", SORV_DEFAULT_SOURCE_DIR, 0);
    ::setenv("SORV_BINARY_DIR", SORV_DEFAULT_BINARY_DIR, 0);
#endif
    for (const char* group : {"SORV_FAMILY_GROUP_DIR", "SORV_CAPTURE_GROUP_DIR", "SORV_VINDLE_GROUP_DIR"})
        ::unsetenv(group);
#ifdef SORV_TEST_GUI
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("Sorv");
    TestApplication::setApplicationName("Sorv");
    return RUN_ALL_TESTS();
}
