#pragma once

// The sign-in sheet's form: the handle (starting from the stored one), the app password and the
// problem line (the reason the sheet was opened for, later the failure of an attempt). Signing
// in asks the server for a session on a thread of its own and stores the pair only when the server
// takes it; a refused password shows in the problem line. Main thread, but for the attempt's
// work; one form per presentation.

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
    // An attempt is with the server.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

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
    // Both fields hold something (spaces count) and no attempt runs.
    bool canSignIn() const { return !handle_.isEmpty() && !password_.isEmpty() && !busy_; }
    bool busy() const { return busy_; }

    // Starts an attempt (nothing while one runs): the server is asked, then the account stored.
    // On success the password is cleared and signedIn emitted; otherwise the problem line says
    // why. Either way the result arrives later, on the main thread.
    Q_INVOKABLE void signIn();

signals:
    void reasonChanged();
    void handleChanged();
    void passwordChanged();
    void problemChanged();
    void canSignInChanged();
    void busyChanged();
    void signedIn();

private:
    void setProblem(const QString& problem);
    void fieldsChanged(bool before);
    void setBusy(bool busy);
    // The attempt's outcome: an empty text for success, else the problem.
    void finish(const QString& problem);

    QString reason_;
    QString handle_;
    QString password_;
    QString problem_;
    bool busy_ = false;
};

} // namespace sorv
