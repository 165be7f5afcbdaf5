// The password store through a real Secret Service (the rig's private gnome-keyring-daemon).
#include "atproto_rig.h"
#include "platform/keychain/keychain.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"
#include "social/qx_social_failure.h"
#include "support/missing_server.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

class SecretServiceKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!secretServiceRunning())
            SORV_MISSING_SERVER(kNoSecretServiceRig);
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
    QXSocial::storeCredentials(" @Bob.Test ", " app-pass-word ");
    EXPECT_EQ(QXSocial::savedHandle(), "bob.test");
    EXPECT_EQ(QXSocial::loadPassword("bob.test"), "app-pass-word");
    QXSocial::signOut();
    EXPECT_EQ(QXSocial::loadPassword("bob.test"), std::nullopt);
    EXPECT_FALSE(QXSocial::isSignedIn());
}

TEST_F(SecretServiceKeychain, ARefusedNewPasswordLeavesTheOldOneStored)
{
    QXSocial::storeCredentials("ann.test", "old-pass");
    ASSERT_EQ(QXSocial::loadPassword("ann.test"), "old-pass");

    // The keychain refuses a secret it cannot hand over whole (an embedded NUL).
    bool refused = false;
    try {
        QXSocial::storeCredentials("ann.test", QString::fromUtf8("new\0pass", 8));
    } catch (const QXSocial::Failure&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(QXSocial::loadPassword("ann.test"), "old-pass") << "the stored password outlives the refusal";
    QXSocial::signOut();
}
