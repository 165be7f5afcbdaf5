#include "look/sorv_font.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>
#include <mutex>

static void initSorvFontResources()
{
    Q_INIT_RESOURCE(sorv_fonts);
}

namespace sorv {

namespace {

// Glyphs the bundled Latin faces lack (CJK sketch names and texts) come from Noto CJK.
const QStringList& cjkFallbacks()
{
    static const QStringList families = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK SC")};
    return families;
}

// The family the files register under (empty when one did not load). Only the Latin subsets
// are bundled: sibling subsets of one face register under the same family and style, and Qt
// then picks one file for all text. Other scripts fall back to Noto, which covers them.
QString loadFamily(const QStringList& files)
{
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/sorv/fonts/") + file);
        if (id < 0)
            return {};
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty())
            family = names.first();
    }
    return family;
}

// The static instances of the weight axis register under their own family names
// ("Finlandica Medium", "Finlandica SemiBold"), so each axis value keeps the family that
// holds its instance: 400, 500, 600, 700.
std::array<QString, 4>& weightFamilies()
{
    static std::array<QString, 4> families;
    return families;
}

} // namespace

bool registerBundledFonts()
{
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [] {
        initSorvFontResources();
        bool allWeights = true;
        for (int i = 0; i < 4; ++i) {
            const QString w = QString::number(400 + 100 * i);
            weightFamilies()[std::size_t(i)] = loadFamily({QStringLiteral("finlandica-latin-%1-normal.woff").arg(w)});
            allWeights = allWeights && !weightFamilies()[std::size_t(i)].isEmpty();
        }
        const QString text = weightFamilies()[0];
        const QString pixel = loadFamily({QStringLiteral("micro-5-latin-400-normal.woff")});
        if (!text.isEmpty())
            QFont::insertSubstitutions(QString::fromLatin1(kSorvFontName), QStringList{text} + cjkFallbacks());
        if (!pixel.isEmpty())
            QFont::insertSubstitutions(QString::fromLatin1(kPixelFontName), QStringList{pixel} + cjkFallbacks());
        ok = allWeights && !pixel.isEmpty();
    });
    return ok;
}

int sorvFontAxisWeight(QFont::Weight weight)
{
    if (weight >= QFont::Bold)
        return 700;
    if (weight >= QFont::DemiBold)
        return 600;
    if (weight >= QFont::Medium)
        return 500;
    return 400;
}

QFont sorvFont(double size, QFont::Weight weight)
{
    // A family list does not go through substitution, so the name is resolved here: the
    // bundled instance of the weight once registered, with the CJK fallbacks behind it.
    const int axis = sorvFontAxisWeight(weight);
    const QString& instance = weightFamilies()[std::size_t((axis - 400) / 100)];
    QFont font;
    font.setFamilies(QStringList{instance.isEmpty() ? QString::fromLatin1(kSorvFontName) : instance} + cjkFallbacks());
    font.setPointSizeF(size);
    font.setWeight(QFont::Weight(axis));
    return font;
}

QFont qxFont(double size, QFont::Weight weight)
{
    return sorvFont(size, weight);
}

} // namespace sorv
