#include "store/sketches/sketch_files.h"

#include "platform/base/event_log.h"
#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <cerrno>

namespace sorv {
namespace {

bool isSeparator(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    switch (cat) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return false;
    default:
        return true;
    }
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

// `text` with every separator (anything but letters, marks, numbers and a few marks of punctuation)
// made "_".
QString mappedSeparators(QStringView text)
{
    QString mapped;
    mapped.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (isSeparator(c))
            mapped += QLatin1Char('_');
        else
            mapped.append(text.data() + i, width);
        i += width;
    }
    return mapped;
}

} // namespace

QString sketchTapePath(const QString& folder)
{
    return folder + QStringLiteral("/tape.f32");
}

QString sketchRenderPath(const QString& folder, const SorvRecording& recording)
{
    const QString name = recording.displayName();
    // The file takes the first 40 characters of the name with separators made "_". A name can be
    // megabytes long, so only a prefix is mapped, grown until the 40th character ends well inside
    // it: where a character ends depends on nothing after the next code point, and the prefix's
    // last one may be cut in half.
    for (qsizetype prefix = 256;; prefix *= 2) {
        const QStringView head = QStringView(name).left(prefix);
        const QString mapped = mappedSeparators(head);
        const QString kept = firstCharacters(mapped, 40);
        if (kept.size() + 4 <= mapped.size() || head.size() == name.size())
            return folder + QLatin1Char('/') + kept + QStringLiteral(".wav");
    }
}

void prepareForSave(SorvRecording& incoming, const SorvRecording* stored)
{
    if (stored) {
        for (std::size_t i = 0; i < incoming.layerSnapshots.size(); ++i) {
            WaveformLayer& layer = incoming.layerSnapshots[i];
            if (layer.pending != std::optional<bool>(true) || i >= stored->layerSnapshots.size())
                continue;
            const WaveformLayer& old = stored->layerSnapshots[i];
            if (old.pending != std::optional<bool>(true) && old.createdAt == layer.createdAt)
                layer.pending.reset();
        }
    }
    if (!incoming.layerSnapshots.empty())
        incoming.waveform = SorvRecording::flattenWaveform(incoming.layerSnapshots, incoming.lengthSamples,
                                                           SorvRecording::kOverviewCount);
}

FileStatus writeSketchDescription(const SorvRecording& recording, const QString& folder)
{
    if (QFileInfo(folder).isSymLink())
        return FileError::fromErrno(ELOOP, "not a folder of the store: " + folder.toStdString());
    if (!QDir().mkpath(folder))
        return FileError::fromErrno(errno ? errno : EIO, "create " + folder.toStdString());
    auto text = recording.encode();
    if (!text) {
        perfLog("store.meta.refused", "id=" + uuidText(recording.id).left(8).toStdString() + " " +
                                          text.error().describe() + "; the one on disk is kept");
        return text.error();
    }
    return writeFileAtomically(folder + QStringLiteral("/meta.json"), std::string_view(*text));
}

} // namespace sorv
