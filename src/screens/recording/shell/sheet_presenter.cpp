/*
 * Works out what is showing from the presented sheet, the session-settings flag and the compact
 * width. A presented sheet takes precedence over the settings, which live in their own flag and
 * are never stored as the presented sheet. State changes before its signals go out, so a slot that
 * reads back sees the new state.
 */
#include "screens/recording/shell/sheet_presenter.h"

#include <QMetaEnum>

namespace sorv {

SheetPresenter::SheetPresenter(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{}

QString SheetPresenter::nameOf(Sheet sheet)
{
    if (sheet == Sheet::none)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<Sheet>().valueToKey(int(sheet)));
}

SheetPresenter::Sheet SheetPresenter::named(const QString& name)
{
    // An unknown key clears ok and becomes none, which present() and close() ignore.
    bool ok = false;
    const int value = QMetaEnum::fromType<Sheet>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? Sheet(value) : Sheet::none;
}

SheetPresenter::Sheet SheetPresenter::shown() const
{
    if (presented_ != Sheet::none)
        return presented_;
    return sessionSettingsShown_ && compact_ ? Sheet::settings : Sheet::none;
}

void SheetPresenter::present(Sheet sheet)
{
    if (sheet == Sheet::none)
        return;
    if (sheet == Sheet::settings) {
        setSessionSettingsShown(true);
        return;
    }
    // Asked before the current sheet is dismissed, so a refusal leaves that one showing.
    if (services_.mayPresent && !services_.mayPresent(sheet))
        return;
    if (presented_ == sheet)
        return;
    // One sheet at a time: the one showing goes the way every dismissal goes.
    if (presented_ != Sheet::none)
        dismiss();
    presented_ = sheet;
    emit presentationChanged();
}

void SheetPresenter::dismiss()
{
    const Sheet sheet = shown();
    // The session settings go the same way as a sheet or as the canvas's panel.
    if (sheet == Sheet::none || sheet == Sheet::settings) {
        setSessionSettingsShown(false);
        return;
    }
    presented_ = Sheet::none;
    emit presentationChanged();
    emit dismissed(sheet);
}

void SheetPresenter::close(Sheet sheet)
{
    if (sheet != Sheet::none && presented_ == sheet)
        dismiss();
}

void SheetPresenter::afterHandOff(std::function<void()> action)
{
    dismiss();
    // The wait runs even if nothing was showing.
    services_.after(kHandOff, std::move(action));
}

void SheetPresenter::presentAfterHandOff(Sheet sheet)
{
    afterHandOff([this, sheet] { present(sheet); });
}

void SheetPresenter::setSessionSettingsShown(bool shown)
{
    if (shown == sessionSettingsShown_)
        return;
    // Read before the flag changes, because shown() depends on it. The panel form closes with
    // presentationChanged alone, without dismissed.
    const bool wasSheet = this->shown() == Sheet::settings;
    sessionSettingsShown_ = shown;
    emit presentationChanged();
    if (wasSheet && !shown)
        emit dismissed(Sheet::settings);
}

void SheetPresenter::setWidth(double width)
{
    // A width of 599 is compact and 600 is not; only crossing that edge signals a change.
    const bool compact = width < kCompactWidth;
    if (compact == compact_)
        return;
    compact_ = compact;
    emit presentationChanged();
}

} // namespace sorv
