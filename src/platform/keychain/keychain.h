#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sorv {

// The keychain: generic-password items keyed by (service, account). On Linux it is the Secret
// Service (libsecret), stored in the default collection; there is no plain-text fallback, so
// without a running Secret Service nothing is stored and nothing is found.
//
// Callable from any thread. Tests swap in a fault-injecting fake with `setSharedForTesting`.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Adds an item, replacing the one of the same service and account; false when the keychain
    // refuses it (no service, locked, denied), and then any item stored before stays as it was.
    virtual bool add(const QString& service, const QString& account, const QByteArray& secret,
                     const QString& label) = 0;
    // The secret of the item, or nothing when there is no such item or it cannot be read.
    virtual std::optional<QByteArray> find(const QString& service, const QString& account) = 0;
    // Removes the item; a missing item or a failure is not reported.
    virtual void remove(const QString& service, const QString& account) = 0;

    // The Secret Service keychain, or the test's replacement.
    static Keychain& shared();
    // Replaces the shared keychain (nullptr restores the Secret Service). Not for production code.
    static void setSharedForTesting(Keychain* keychain);
};

} // namespace sorv
