// Sign-in, sign-out and the password store, with the keychain in memory (faults on demand).
#include "platform/base/settings.h"
#include "social/qx_social_client.h"
#include "social/qx_social_credentials.h"
#include "social_fakes.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;

namespace {

// Checks how a handle and password are normalised, stored, read back and removed. The handle lives
// in the user settings and the password in the keychain, keyed by a service name and the handle,
// so the two can get out of step and the order of writes matters. SetUp removes any saved handle,
// so each test starts signed out.
class Credentials : public ::testing::Test {
protected:
    void SetUp() override { Settings::user()->remove(QXSocial::kHandleKey); }
    // Reads the keychain's items directly, so a test can compare what was stored with what
    // loadPassword returns.
    std::optional<QString> storedPassword(const QString& account)
    {
        auto it = keychain.items.find({"test.sorv.social", account});
        if (it == keychain.items.end())
            return std::nullopt;
        return QString::fromUtf8(it->second);
    }
    MemoryKeychain keychain;
    // Declared after keychain because it takes its address. The null transport fits tests that
    // need no network.
    SocialTestScope scope{nullptr, &keychain};
};

} // namespace

TEST_F(Credentials, NormalisesHandleAndPassword)
{
    struct Case {
        QString handle, password, storedHandle, storedPassword;
    };
    // Every @ is removed from a handle, not just a leading one, and it is lowercased even when it
    // is a DID. A password only loses its outer whitespace, so the inner space stays.
    const std::vector<Case> cases = {
        {"  @Ann.Bsky.Social \n", " \tabcd-efgh ijkl\n", "ann.bsky.social", "abcd-efgh ijkl"},
        {"ann@host.test", "p", "annhost.test", "p"},
        {"did:plc:ABC", "p", "did:plc:abc", "p"},
    };
    for (const Case& c : cases) {
        QXSocial::storeCredentials(c.handle, c.password);
        EXPECT_EQ(QXSocial::savedHandle(), c.storedHandle);
        EXPECT_EQ(storedPassword(c.storedHandle), c.storedPassword);
        EXPECT_EQ(QXSocial::loadPassword(c.storedHandle), c.storedPassword);
        EXPECT_TRUE(QXSocial::isSignedIn());
    }
}

TEST_F(Credentials, EmptyAfterNormalisationStoresNothing)
{
    QXSocial::storeCredentials("kept.test", "old");
    // " @ @\n" still holds a space once its @ signs are gone, so it counts as empty only if
    // trimming also covers what they leave.
    for (const auto& [handle, password] :
         std::vector<std::pair<QString, QString>>{{" @ @\n", "pw"}, {"new.test", " \n\t"}, {"", ""}}) {
        try {
            QXSocial::storeCredentials(handle, password);
            ADD_FAILURE() << "accepted " << handle.toStdString();
        } catch (const Failure& f) {
            EXPECT_EQ(f, Failure::badCredentials());
        }
        EXPECT_EQ(QXSocial::savedHandle(), "kept.test");
        EXPECT_EQ(keychain.items.size(), 1u);
    }
}

TEST_F(Credentials, KeychainRefusalLeavesTheHandleAlone)
{
    QXSocial::storeCredentials("first.test", "one");
    // The password has to be stored before the handle is saved. In the other order, a refusal
    // would leave the new handle without a password.
    keychain.refuseAdd = true;
    try {
        QXSocial::storeCredentials("second.test", "two");
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f, Failure::server("the keyring refused the password"));
    }
    EXPECT_EQ(QXSocial::savedHandle(), "first.test");
    EXPECT_EQ(storedPassword("first.test"), "one");
    EXPECT_EQ(storedPassword("second.test"), std::nullopt);

    // A new password for the same account that the keychain refuses keeps the old one.
    try {
        // Deleting the old entry before adding the new one would lose the password here.
        QXSocial::storeCredentials("first.test", "replacement");
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f, Failure::server("the keyring refused the password"));
    }
    EXPECT_EQ(storedPassword("first.test"), "one");
    EXPECT_EQ(QXSocial::loadPassword("first.test"), "one");
}

TEST_F(Credentials, SignOutDeletesOnlyTheCurrentHandlesPassword)
{
    QXSocial::storeCredentials("first.test", "one");
    QXSocial::storeCredentials("second.test", "two");
    QXSocial::signOut();
    EXPECT_FALSE(QXSocial::isSignedIn());
    EXPECT_FALSE(Settings::user()->contains(QXSocial::kHandleKey));
    EXPECT_EQ(storedPassword("first.test"), "one");
    EXPECT_EQ(storedPassword("second.test"), std::nullopt);

    // With no saved handle there is no account to delete, so signing out again returns early.
    keychain.calls = 0;
    QXSocial::signOut();
    EXPECT_EQ(keychain.calls, 0) << "nothing stored, no keychain call";
}

TEST_F(Credentials, PasswordThatIsNotUtf8ReadsAsAbsent)
{
    keychain.items[{"test.sorv.social", "ann.test"}] = QByteArray("\xff\xfe", 2);
    EXPECT_EQ(QXSocial::loadPassword("ann.test"), std::nullopt);
    // Deleting does not depend on the bytes being readable, so an unusable entry can still be
    // removed.
    QXSocial::deletePassword("ann.test");
    EXPECT_TRUE(keychain.items.empty());
}
