#include "screens/share/sign_in_form.h"

#include "platform/threads/thread_handoff.h"
#include "social/qx_social_credentials.h"
#include "social/qx_social_failure.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace sorv {
namespace {

// Spaces and tabs only: newlines are the credential store's to normalise.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

SignInForm::SignInForm(QObject* parent) : QObject(parent), handle_(QXSocial::savedHandle().value_or(QString()))
{}

void SignInForm::setReason(const QString& reason)
{
    if (reason_ == reason)
        return;
    reason_ = reason;
    emit reasonChanged();
    if (problem_.isEmpty())
        setProblem(reason);
}

void SignInForm::fieldsChanged(bool before)
{
    if (canSignIn() != before)
        emit canSignInChanged();
}

void SignInForm::setHandle(const QString& handle)
{
    if (handle_ == handle)
        return;
    const bool before = canSignIn();
    handle_ = handle;
    emit handleChanged();
    fieldsChanged(before);
}

void SignInForm::setPassword(const QString& password)
{
    if (password_ == password)
        return;
    const bool before = canSignIn();
    password_ = password;
    emit passwordChanged();
    fieldsChanged(before);
}

void SignInForm::setProblem(const QString& problem)
{
    if (problem_ == problem)
        return;
    problem_ = problem;
    emit problemChanged();
}

void SignInForm::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    const bool before = canSignIn();
    busy_ = busy;
    emit busyChanged();
    fieldsChanged(before);
}

void SignInForm::signIn()
{
    if (busy_)
        return;
    setBusy(true);
    // The form may go (its sheet closed) before the server answers: the answer then finds no one.
    QPointer<SignInForm> self(this);
    // A thread of its own: the exchange may wait on the network for its whole deadline, which
    // must not hold up the shared pool's painting.
    QThread* worker = QThread::create([self, handle = trimSpacesAndTabs(handle_), password = password_] {
        QString problem;
        try {
            QXSocial::signIn(handle, password);
        } catch (const QXSocial::Failure& failure) {
            problem = failure.errorDescription();
        } catch (...) {
            problem = QStringLiteral("sign in failed");
        }
        callQueued(QCoreApplication::instance(), [self, problem] {
            if (self)
                self->finish(problem);
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void SignInForm::finish(const QString& problem)
{
    setBusy(false);
    if (!problem.isEmpty()) {
        setProblem(problem);
        return;
    }
    setPassword(QString());
    emit signedIn();
}

} // namespace sorv
