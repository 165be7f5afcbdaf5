// The sibling hand-off through the desktop's real URL handling: a handler for the sibling's
// scheme registered with xdg-mime in temporary XDG folders receives the hand-off URL.
#include "share_fixture.h"
#include "store/audio_files/audio_file.h"

#include <QFile>
#include <QProcess>

using namespace sorv;
using namespace sorv::test;

namespace {

// Points the XDG folders at temporary ones, so xdg-mime registers the test's handler there and not
// in the user's own settings. The handler is a script that writes the URL it gets to a file, which
// the test waits for and compares.
class SchemeHandler : public ::testing::Test, public ShareFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "DISPLAY"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_DATA_HOME", dir.filePath("xdg-data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("xdg-config").toUtf8());
        // This folder is not created here, so handlers installed system-wide are not found and the
        // scheme starts without one.
        qputenv("XDG_DATA_DIRS", dir.filePath("xdg-none").toUtf8());
        // xdg-open hands scheme URLs to their handler only on a display; none is drawn to.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("DISPLAY", ":0");
        // QFile does not create parent folders, so this must exist before registerHandler writes
        // its desktop entry.
        QDir().mkpath(dir.filePath("xdg-data/applications"));
        QDir().mkpath(dir.filePath("xdg-config"));
        launcher = &xdg;
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            // qgetenv gives a null array for a variable that was not set, which is different from
            // one set to an empty value; such a variable is removed again.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void registerHandler()
    {
        // The handler: a script that keeps the URL it was given.
        const QString script = dir.filePath("vindle-handler.sh");
        QFile handler(script);
        ASSERT_TRUE(handler.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and then renames it, so once the final name exists
        // the URL in it is complete. printf adds no newline, which keeps the comparison exact.
        handler.write("#!/bin/sh\nprintf %s \"$1\" > \"" + received().toUtf8() + ".part\"\nmv \"" +
                      received().toUtf8() + ".part\" \"" + received().toUtf8() + "\"\n");
        handler.close();
        handler.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile desktop(dir.filePath("xdg-data/applications/vindle-test.desktop"));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        // The %u field is replaced by the URL, which reaches the script as its first argument.
        desktop.write("[Desktop Entry]\nType=Application\nName=Vindle test\nExec=" + script.toUtf8() +
                      " %u\nMimeType=x-scheme-handler/vindle;\n");
        desktop.close();
        ASSERT_EQ(QProcess::execute("xdg-mime", {"default", "vindle-test.desktop", "x-scheme-handler/vindle"}), 0);
    }
    QString received() const { return dir.filePath("received-url"); }

    XdgUrlLauncher xdg;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

} // namespace

TEST_F(SchemeHandler, RegisteredHandlerReceivesTheHandOff)
{
    openWithAudio("a/b:c", 1.0, 0.2f);
    EXPECT_FALSE(xdg.canOpen(vindleProbeUrl()));
    share->pickVindle();
    EXPECT_TRUE(share->showVindleInstallPrompt()) << "no handler yet";
    share->sheetClosed("vindleInstall");

    registerHandler();
    // The targets are opened again after registering, and the sibling now counts as installed.
    share->openShareTargets();
    EXPECT_TRUE(share->vindleInstalled());
    share->pickVindle();
    settle();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(received()); }));
    QFile url(received());
    ASSERT_TRUE(url.open(QIODevice::ReadOnly));
    EXPECT_EQ(url.readAll(), "vindle://?file=a-b-c.wav");

    // The inbox WAV peaks at 0.89 of full scale.
    auto file = AudioFile::open(vindleGroup + "/inbox/a-b-c.wav");
    ASSERT_TRUE(file);
    // Two samples for each frame, as the file is stereo.
    std::vector<float> samples(std::size_t((*file)->length()) * 2);
    ASSERT_TRUE((*file)->read(samples.data(), (*file)->length()));
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.89f, 0.001f);
}
