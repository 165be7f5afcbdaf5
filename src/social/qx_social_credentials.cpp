#include "social/qx_social_credentials.h"

#include "platform/keychain/keychain.h"
#include "platform/base/settings.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_failure.h"

#include <QStringDecoder>

namespace sorv::QXSocial {

std::optional<QString> savedHandle()
{
    const QVariant value = Settings::user()->value(kHandleKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isSignedIn()
{
    return savedHandle().has_value();
}

QString normalisedHandle(const QString& handle)
{
    // Trimmed again once the "@"s are gone, so that " @ @" is as empty as it looks.
    return handle.trimmed().toLower().remove(QLatin1Char('@')).trimmed();
}

void signIn(const QString& handle, const QString& appPassword)
{
    const QString account = normalisedHandle(handle);
    const QString password = appPassword.trimmed();
    if (account.isEmpty() || password.isEmpty())
        throw Failure::badCredentials();
    // The server has the first word: a password it refuses is never stored.
    const Session session = createSession(account, password);
    storeCredentials(account, password);
    cacheSession(session, account, password);
}

void storeCredentials(const QString& handle, const QString& appPassword)
{
    const QString account = normalisedHandle(handle);
    const QString password = appPassword.trimmed();
    if (account.isEmpty() || password.isEmpty())
        throw Failure::badCredentials();
    savePassword(password, account);
    auto settings = Settings::user();
    settings->setValue(kHandleKey, account);
    settings->sync();
    clearCachedSession();
}

void signOut()
{
    if (const auto handle = savedHandle())
        deletePassword(*handle);
    auto settings = Settings::user();
    settings->remove(kHandleKey);
    settings->sync();
    clearCachedSession();
}

void savePassword(const QString& password, const QString& account)
{
    const QString service = config().serviceName;
    Keychain& keychain = Keychain::shared();
    // The add replaces the account's item in place; removing it first would lose the stored
    // password whenever the keychain then refuses the new one.
    if (!keychain.add(service, account, password.toUtf8(), QStringLiteral("Sorv social account %1").arg(account)))
        throw Failure::server(QStringLiteral("the keyring refused the password"));
}

std::optional<QString> loadPassword(const QString& account)
{
    const std::optional<QByteArray> data = Keychain::shared().find(config().serviceName, account);
    if (!data)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString password = utf8.decode(*data);
    if (utf8.hasError())
        return std::nullopt;
    return password;
}

void deletePassword(const QString& account)
{
    Keychain::shared().remove(config().serviceName, account);
}

} // namespace sorv::QXSocial
