/*
 * Keeps passwords in the Secret Service through libsecret's blocking calls, each item found by its
 * service and account under one shared schema. Callers reach it through Keychain::shared, which
 * returns the replacement when one is set and otherwise a single instance built on first use.
 */
#include "platform/keychain/keychain.h"

#include <libsecret/secret.h>

#include <atomic>

namespace sorv {
namespace {

// One schema for every generic password of the app; items are told apart by their attributes.
const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {
        "org.sorv.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

class SecretServiceKeychain final : public Keychain {
public:
    bool add(const QString& service, const QString& account, const QByteArray& secret, const QString& label) override
    {
        // The UTF-8 copies are named locals because libsecret gets bare pointers into them, which
        // must stay valid until the call returns.
        const QByteArray s = service.toUtf8(), a = account.toUtf8(), l = label.toUtf8();
        // The secret is handed over as a NUL-terminated text; an embedded NUL would cut it short.
        if (secret.contains('\0'))
            return false;
        GError* error = nullptr;
        const gboolean ok =
            secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, l.constData(), secret.constData(),
                                       nullptr, &error, "service", s.constData(), "account", a.constData(), nullptr);
        if (error)
            g_error_free(error);
        return ok;
    }

    std::optional<QByteArray> find(const QString& service, const QString& account) override
    {
        const QByteArray s = service.toUtf8(), a = account.toUtf8();
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "service", s.constData(),
                                                   "account", a.constData(), nullptr);
        if (error)
            g_error_free(error);
        // A missing item and a failed lookup both end here with a null result; the error itself is
        // freed and not passed on.
        if (!found)
            return std::nullopt;
        QByteArray secret(found);
        // The text belongs to libsecret, whose own free function also wipes it; the QByteArray
        // above is a separate copy.
        secret_password_free(found);
        return secret;
    }

    void remove(const QString& service, const QString& account) override
    {
        const QByteArray s = service.toUtf8(), a = account.toUtf8();
        GError* error = nullptr;
        secret_password_clear_sync(passwordSchema(), nullptr, &error, "service", s.constData(), "account",
                                   a.constData(), nullptr);
        if (error)
            g_error_free(error);
    }
};

std::atomic<Keychain*> replacement{nullptr};

} // namespace

Keychain& Keychain::shared()
{
    if (Keychain* k = replacement.load(std::memory_order_acquire))
        return *k;
    static SecretServiceKeychain secretService;
    return secretService;
}

// The pointer is not owned, so the replacement must outlive its use. The release store pairs with
// the acquire load in shared, so another thread sees a fully built object.
void Keychain::setSharedForTesting(Keychain* keychain)
{
    replacement.store(keychain, std::memory_order_release);
}

} // namespace sorv
