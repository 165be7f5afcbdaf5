#pragma once

// The one social account of the device: the handle in the user defaults ("plmr.social.handle")
// and its app password in the keychain, keyed by the handle. Signing in only stores the pair; the
// first post finds out whether the server accepts it. Any thread.

#include <QString>

#include <optional>

namespace sorv::QXSocial {

inline constexpr const char* kHandleKey = "plmr.social.handle";

std::optional<QString> savedHandle();
bool isSignedIn();

// Normalises and stores the handle and password; throws badCredentials when either is empty
// after normalisation, or server("keychain refused the password").
void signIn(const QString& handle, const QString& appPassword);
void signOut();

// The handle as stored: lower case, every "@" removed, trimmed of white space.
QString normalisedHandle(const QString& handle);

void savePassword(const QString& password, const QString& account);
std::optional<QString> loadPassword(const QString& account);
void deletePassword(const QString& account);

} // namespace sorv::QXSocial
