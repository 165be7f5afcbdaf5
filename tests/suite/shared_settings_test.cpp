/*
 * Checks how SharedSettings works across two stores, the family group's suite and the app's own
 * settings. A read takes the suite's value first, then the app's, then the caller's default, while
 * a write goes to both. The fixture points an environment variable at a fresh group folder, and
 * its helpers put values straight into one store so that a test can make the two disagree.
 */
#include "suite/shared_settings.h"

#include "platform/base/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSettings>

using namespace sorv;
using sorv::test::TempDir;

namespace {

// Each test gets a family group of its own and empty app settings.
class SharedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("SORV_FAMILY_GROUP_DIR", group.path().toUtf8());
        // The app's settings are not in the temporary folder, so values from an earlier test would
        // otherwise carry over.
        Settings::user()->clear();
    }
    void TearDown() override { qunsetenv("SORV_FAMILY_GROUP_DIR"); }

    void putSuite(const QString& key, const QVariant& value)
    {
        auto suite = Settings::suite(group.path());
        suite->setValue(key, value);
        // Writes the value out at once, so that a settings object opened separately can see it.
        suite->sync();
    }
    void putUser(const QString& key, const QVariant& value)
    {
        auto user = Settings::user();
        user->setValue(key, value);
        user->sync();
    }

    TempDir group;
};

} // namespace

TEST_F(SharedSettingsTest, KeysRoundTripTheirRawValues)
{
    // Adding a key breaks this count until it is updated.
    ASSERT_EQ(SharedSettings::allKeys().size(), 8u);
    for (SharedSettings::Key key : SharedSettings::allKeys())
        EXPECT_EQ(SharedSettings::keyFromRaw(SharedSettings::rawValue(key)), key);
    EXPECT_EQ(SharedSettings::rawValue(SharedSettings::Key::preRollSec), QStringLiteral("preRoll.sec"));
    // Raw names are case-sensitive: "input.gain" is a key, "Input.gain" is not.
    EXPECT_FALSE(SharedSettings::keyFromRaw(QStringLiteral("Input.gain")).has_value());
}

TEST_F(SharedSettingsTest, SuiteWinsOverTheAppsOwnSettings)
{
    using SharedSettings::Key;
    putUser("input.gain", 0.25);
    EXPECT_FLOAT_EQ(SharedSettings::floatValue(Key::inputGain, 1.0f), 0.25f);
    putSuite("input.gain", 0.75);
    EXPECT_FLOAT_EQ(SharedSettings::floatValue(Key::inputGain, 1.0f), 0.75f);

    EXPECT_FLOAT_EQ(SharedSettings::floatValue(Key::thresholdDB, -12.0f), -12.0f);
    // A stored value that is not a number reads as 0, not as the default -12; the default is only
    // for a key found in neither store.
    putSuite("threshold.db", "loud");
    EXPECT_FLOAT_EQ(SharedSettings::floatValue(Key::thresholdDB, -12.0f), 0.0f);
}

TEST_F(SharedSettingsTest, StringSkipsValuesThatAreNotText)
{
    using SharedSettings::Key;
    // A date is not text, so the suite's value is passed over and the app's is used.
    putSuite("input.deviceUID", QDateTime::currentDateTimeUtc());
    putUser("input.deviceUID", "jack:system");
    EXPECT_EQ(SharedSettings::string(Key::inputDeviceUID), QStringLiteral("jack:system"));
    EXPECT_FALSE(SharedSettings::string(Key::locationStamp).has_value());
}

TEST_F(SharedSettingsTest, SetWritesBothStoresAndNothingRemovesTheKey)
{
    using SharedSettings::Key;
    SharedSettings::set(true, Key::monitorOn);
    EXPECT_TRUE(Settings::suite(group.path())->contains("monitor.on"));
    EXPECT_TRUE(Settings::user()->contains("monitor.on"));
    EXPECT_TRUE(SharedSettings::boolValue(Key::monitorOn, false));
    // A null value removes the key from both stores. Reading with false and then true proves it,
    // since a value left in either store could match only one of the two defaults.
    SharedSettings::set(QVariant(), Key::monitorOn);
    EXPECT_FALSE(SharedSettings::boolValue(Key::monitorOn, false));
    EXPECT_TRUE(SharedSettings::boolValue(Key::monitorOn, true));

    SharedSettings::set(256, Key::bufferFrames);
    EXPECT_EQ(SharedSettings::intValue(Key::bufferFrames, 0), 256);
}

TEST_F(SharedSettingsTest, WithoutTheGroupTheAppsSettingsStillWork)
{
    using SharedSettings::Key;
    // Replaces the folder set by SetUp with one that cannot be created under /proc.
    qputenv("SORV_FAMILY_GROUP_DIR", "/proc/no-such-group");
    testing::internal::CaptureStdout();
    SharedSettings::set(3.5, Key::postRollSec);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("UserDefaults(suiteName:) returned nil"), std::string::npos);
    // The value can only have come from the app's own store, and 3.5 is exact as a float.
    EXPECT_FLOAT_EQ(SharedSettings::floatValue(Key::postRollSec, 0.0f), 3.5f);
}
