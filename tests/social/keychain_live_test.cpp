// The password store through a real Secret Service (the rig's private gnome-keyring-daemon).
#include "platform/keychain.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

class SecretServiceKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SORV_SECRET_SERVICE_PID") ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no Secret Service: run scripts/rigs/20-secret-service.sh (scripts/test starts it)";
        QXSocial::Config c = QXSocial::defaultConfig();
        // A service name of this run only, so runs never see each other's items.
        c.serviceName = "test.sorv.social." + QUuid::createUuid().toString(QUuid::Id128);
        QXSocial::setConfigOverride(c);
    }
    void TearDown() override { QXSocial::setConfigOverride(std::nullopt); }
};

} // namespace

TEST_F(SecretServiceKeychain, PasswordRoundTrip)
{
    const QString account = "ann.test";
    EXPECT_EQ(QXSocial::loadPassword(account), std::nullopt);

    QXSocial::savePassword(QString::fromUtf8("pä ss-wörd 🎸"), account);
    EXPECT_EQ(QXSocial::loadPassword(account), QString::fromUtf8("pä ss-wörd 🎸"));

    // A save replaces the item rather than adding a second one.
    QXSocial::savePassword("second", account);
    EXPECT_EQ(QXSocial::loadPassword(account), "second");
    EXPECT_EQ(QXSocial::loadPassword("other.test"), std::nullopt);

    QXSocial::deletePassword(account);
    EXPECT_EQ(QXSocial::loadPassword(account), std::nullopt);
    QXSocial::deletePassword(account); // a missing item is not an error
}

TEST_F(SecretServiceKeychain, SignInAndOutThroughTheKeychain)
{
    QXSocial::signIn(" @Bob.Test ", " app-pass-word ");
    EXPECT_EQ(QXSocial::savedHandle(), "bob.test");
    EXPECT_EQ(QXSocial::loadPassword("bob.test"), "app-pass-word");
    QXSocial::signOut();
    EXPECT_EQ(QXSocial::loadPassword("bob.test"), std::nullopt);
    EXPECT_FALSE(QXSocial::isSignedIn());
}
