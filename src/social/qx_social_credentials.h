#pragma once

// The one social account of the device: the handle in the user defaults ("plmr.social.handle")
// and its app password in the keychain, keyed by the handle. Signing in asks the server for a
// session first and stores the pair only when the server takes it. Any thread; signIn blocks on
// the network.

#include <QString>

#include <optional>

namespace sorv::QXSocial {

inline constexpr const char* kHandleKey = "plmr.social.handle";

std::optional<QString> savedHandle();
bool isSignedIn();

// Normalises the handle and password, makes a session with them (which becomes the cached one)
// and stores them. Throws badCredentials when either is empty after normalisation or the server
// refuses them, any other failure of the session's exchange, or server("the keyring refused
// the password"); nothing is stored then.
void signIn(const QString& handle, const QString& appPassword);
// Normalises and stores the handle and password without asking the server; throws as signIn's
// last steps do.
void storeCredentials(const QString& handle, const QString& appPassword);
void signOut();

// The handle as stored: lower case, every "@" removed, trimmed of white space.
QString normalisedHandle(const QString& handle);

void savePassword(const QString& password, const QString& account);
std::optional<QString> loadPassword(const QString& account);
void deletePassword(const QString& account);

} // namespace sorv::QXSocial
