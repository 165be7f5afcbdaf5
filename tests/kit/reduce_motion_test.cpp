// The desktop's animations setting followed while the app runs: GNOME's key through the real
// gsettings (its keyfile backend, in the test's own folder) and KDE's kdeglobals as the desktop
// writes it (a new file put in place).
#include "kit/desktop_motion_watch.h"
#include "support/missing_server.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace sorv;

namespace {

struct DesktopMotion : ::testing::Test {
    test::TempDir dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;

    void SetUp() override
    {
        // gsettings run by the watch and by the test share one settings file of the test's own.
        for (const auto& [name, value] : {std::pair<const char*, QByteArray>{"GSETTINGS_BACKEND", "keyfile"},
                                          {"XDG_CONFIG_HOME", QFile::encodeName(dir.path())}}) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, value);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    static bool setGnomeAnimations(bool on)
    {
        return QProcess::execute(QStringLiteral("gsettings"),
                                 {"set", "org.gnome.desktop.interface", "enable-animations", on ? "true" : "false"}) == 0;
    }

    void writeKdeGlobals(const QString& factor)
    {
        const QString path = dir.file("kdeglobals");
        QFile next(path + ".new");
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write("[KDE]\nAnimationDurationFactor=" + factor.toUtf8() + "\n");
        next.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + ".new", path));
    }
};

// Until the watch says `reduces`: the setting is set (again) to `on` until it has.
bool turnGnomeUntil(DesktopMotionWatch& watch, bool on, bool reduces)
{
    return QTest::qWaitFor(
        [&] {
            // The monitor may not listen yet: each try sets the other value first.
            DesktopMotion::setGnomeAnimations(!on);
            DesktopMotion::setGnomeAnimations(on);
            return QTest::qWaitFor([&] { return watch.reducesMotion() == reduces; }, 1000);
        },
        test::kPatienceMs);
}

TEST_F(DesktopMotion, GnomesAnimationsSwitchFollowed)
{
    if (QStandardPaths::findExecutable("gsettings").isEmpty())
        SORV_MISSING_TOOL("gsettings not installed");
    ASSERT_TRUE(setGnomeAnimations(true));
    DesktopMotionWatch watch(dir.file("kdeglobals"));
    EXPECT_FALSE(watch.reducesMotion());
    QSignalSpy turned(&watch, &DesktopMotionWatch::reducesMotionChanged);
    EXPECT_TRUE(turnGnomeUntil(watch, false, true)) << "animations turned off, still moving";
    EXPECT_EQ(turned.value(0).value(0).toBool(), true);
    EXPECT_TRUE(turnGnomeUntil(watch, true, false)) << "animations back on, still still";

    // Read at once by a new watch, too.
    ASSERT_TRUE(setGnomeAnimations(false));
    EXPECT_TRUE(DesktopMotionWatch(dir.file("kdeglobals")).reducesMotion());
}

TEST_F(DesktopMotion, KdesAnimationSpeedFollowed)
{
    // GNOME's switch stays on: only KDE's speed turns motion off here.
    if (!QStandardPaths::findExecutable("gsettings").isEmpty()) {
        ASSERT_TRUE(setGnomeAnimations(true));
    }
    DesktopMotionWatch watch(dir.file("kdeglobals")); // no kdeglobals yet
    EXPECT_FALSE(watch.reducesMotion());
    ASSERT_NO_FATAL_FAILURE(writeKdeGlobals("0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.reducesMotion(); }, test::kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(writeKdeGlobals("1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.reducesMotion(); }, test::kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(writeKdeGlobals("0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.reducesMotion(); }, test::kPatienceMs));
}

} // namespace
