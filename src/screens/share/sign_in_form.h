#pragma once

// The sign-in sheet's form: the handle (starting from the stored one), the app password and the
// problem line (the reason the sheet was opened for, later the failure of an attempt). Signing
// in only stores the pair; the first post finds out whether the server takes it. Main thread;
// one form per presentation.

#include <QObject>
#include <QString>

namespace sorv {

class SignInForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
    Q_PROPERTY(QString handle READ handle WRITE setHandle NOTIFY handleChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY canSignInChanged)

public:
    explicit SignInForm(QObject* parent = nullptr);

    QString reason() const { return reason_; }
    // Shown in the problem line until an attempt fails.
    void setReason(const QString& reason);
    QString handle() const { return handle_; }
    void setHandle(const QString& handle);
    QString password() const { return password_; }
    void setPassword(const QString& password);
    QString problem() const { return problem_; }
    // Both fields hold something (spaces count).
    bool canSignIn() const { return !handle_.isEmpty() && !password_.isEmpty(); }

    // Stores the account; on success clears the password and emits signedIn, else shows why.
    Q_INVOKABLE bool signIn();

signals:
    void reasonChanged();
    void handleChanged();
    void passwordChanged();
    void problemChanged();
    void canSignInChanged();
    void signedIn();

private:
    void setProblem(const QString& problem);
    void fieldsChanged(bool before);

    QString reason_;
    QString handle_;
    QString password_;
    QString problem_;
};

} // namespace sorv
