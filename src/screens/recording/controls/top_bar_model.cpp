/*
 * Derives what the top bar shows from a plain set of inputs, and passes the sketch's name and date
 * through from the session. Setters change one input and call update(), which recomputes the items
 * as a whole and announces them only if they differ. The sketch's length arrives by the same path:
 * followSketch copies it into the inputs whenever the session reports a change. The name and date
 * are not stored here but read from the session on each call, and are empty without one.
 */
#include "screens/recording/controls/top_bar_model.h"

#include "session/recording_session.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace sorv {

RecordingSession* TopBarModel::session() const
{
    return session_;
}

namespace {

// The bar's fixed parts around the title: the Library button and the trailing items with their
// margins, at their widest (New sketch, session settings and Share).
constexpr double kLeadingWidth = 36 + 16;
constexpr double kTrailingWidth = 36 + 2 + 36 + 32 + 16 + 8;

} // namespace

// The limit itself counts as regular: 600 is not compact, 599.5 is.
bool isCompactWidth(double width)
{
    return width < kCompactWidth;
}

TopBarItems topBarItems(const TopBarInputs& in)
{
    TopBarItems items;
    // Only a capture this bar owns locks the library and replaces the buttons. With a video busy
    // elsewhere the buttons stay, and anyVideoBusy just disables Share.
    const bool ownBusy = in.ownsVideoCapture && (in.videoRecording || in.videoProcessing);
    items.libraryEnabled = !ownBusy;
    items.libraryOpacity = ownBusy ? 0.35 : 1.0;
    const bool compact = isCompactWidth(in.width);
    if (in.ownsVideoCapture && in.videoRecording) {
        items.trailing = TopBarTrailing::stopVideo;
    } else if (in.ownsVideoCapture && in.videoProcessing) {
        items.trailing = TopBarTrailing::videoProcessing;
    } else {
        items.trailing = TopBarTrailing::buttons;
        if (in.canCreateNew)
            items.trailingButtons << QStringLiteral("newSketch");
        if (!compact)
            items.trailingButtons << QStringLiteral("audioSettings");
        items.trailingButtons << QStringLiteral("sessionSettings");
        if (compact)
            items.settingsMenu << QStringLiteral("audioSettings");
    }
    items.shareEnabled = in.lengthSamples != 0 && !in.anyVideoBusy;
    // Reserves the wider side (130) on both sides, so a centred title clears either group. A width
    // of 1024 leaves 764, capped to 240; 400 leaves 140; 200 would give -60 and becomes 0.
    items.titleWidth = std::clamp(in.width - 2 * std::max(kLeadingWidth, kTrailingWidth), 0.0, 240.0);
    return items;
}

QString TopBarModel::trailing() const
{
    switch (items_.trailing) {
    case TopBarTrailing::stopVideo:
        return QStringLiteral("stopVideo");
    case TopBarTrailing::videoProcessing:
        return QStringLiteral("videoProcessing");
    case TopBarTrailing::buttons:
        break;
    }
    return QStringLiteral("buttons");
}

void TopBarModel::update()
{
    const TopBarItems items = topBarItems(in_);
    // Many input changes alter nothing visible: going from 1024 to 1000 wide keeps the title at
    // 240, so no signal is sent.
    if (items == items_)
        return;
    items_ = items;
    emit itemsChanged();
}

void TopBarModel::setSession(RecordingSession* session)
{
    if (session_ == session)
        return;
    // On the first call the connection is still empty, and disconnecting it does nothing.
    disconnect(sketchConnection_);
    session_ = session;
    if (session_)
        sketchConnection_ = connect(session_, &RecordingSession::sketchChanged, this, &TopBarModel::followSketch);
    emit sessionChanged();
    // Takes over the new session's length now; its sketchChanged signal only reports later
    // changes.
    followSketch();
}

void TopBarModel::followSketch()
{
    if (session_)
        setLengthSamples(session_->sketch().lengthSamples);
    emit sketchChanged();
}

QString TopBarModel::name() const
{
    return session_ ? session_->sketch().name : QString();
}

void TopBarModel::setName(const QString& name)
{
    if (session_)
        session_->setName(name);
}

QString TopBarModel::displayName() const
{
    return session_ ? session_->sketch().displayName() : QString();
}

QString TopBarModel::dateText() const
{
    return session_ ? dateLine(session_->sketch().createdAt.unixSeconds()) : QString();
}

void TopBarModel::submitName()
{
    if (session_)
        session_->submitName();
}

QString TopBarModel::dateLine(double createdAtSeconds)
{
    // A medium date (the month abbreviated) and a short time, in the user's locale.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(createdAtSeconds * 1000.0));
    const QLocale locale;
    // The pattern fixes the order of month, day and year, and the locale supplies the month's
    // name; the time's format is wholly the locale's.
    return locale.toString(when.date(), QStringLiteral("MMM d, yyyy")) + QLatin1Char(' ') +
        locale.toString(when.time(), QLocale::ShortFormat);
}

} // namespace sorv
