#include "screens/share/sign_in_form.h"

#include "social/qx_social_credentials.h"
#include "social/qx_social_failure.h"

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

bool SignInForm::signIn()
{
    try {
        QXSocial::signIn(trimSpacesAndTabs(handle_), password_);
    } catch (const QXSocial::Failure& failure) {
        setProblem(failure.errorDescription());
        return false;
    } catch (...) {
        setProblem(QStringLiteral("sign in failed"));
        return false;
    }
    setPassword(QString());
    emit signedIn();
    return true;
}

} // namespace sorv
