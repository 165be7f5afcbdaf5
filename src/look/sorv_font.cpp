#include "look/sorv_font.h"

#include <QFontDatabase>
#include <QStringList>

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

} // namespace

bool registerBundledFonts()
{
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [] {
        initSorvFontResources();
        QStringList finlandica;
        for (const char* w : {"400", "500", "600", "700"}) {
            finlandica << QStringLiteral("finlandica-latin-%1-normal.woff").arg(QLatin1String(w))
                       << QStringLiteral("finlandica-latin-ext-%1-normal.woff").arg(QLatin1String(w));
        }
        const QString text = loadFamily(finlandica);
        const QString pixel = loadFamily({QStringLiteral("micro-5-latin-400-normal.woff"),
                                          QStringLiteral("micro-5-latin-ext-400-normal.woff")});
        if (!text.isEmpty())
            QFont::insertSubstitutions(QString::fromLatin1(kSorvFontName), QStringList{text} + cjkFallbacks());
        if (!pixel.isEmpty())
            QFont::insertSubstitutions(QString::fromLatin1(kPixelFontName), QStringList{pixel} + cjkFallbacks());
        ok = !text.isEmpty() && !pixel.isEmpty();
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
    QFont font;
    font.setFamilies(QStringList{QString::fromLatin1(kSorvFontName)} + cjkFallbacks());
    font.setPointSizeF(size);
    font.setWeight(QFont::Weight(sorvFontAxisWeight(weight)));
    return font;
}

QFont qxFont(double size, QFont::Weight weight)
{
    return sorvFont(size, weight);
}

Rgba qxAppAccent(const QString& key)
{
    if (key == QLatin1String("vindle"))
        return qxVindleAccent;
    if (key == QLatin1String("sorv"))
        return qxSorvAccent;
    if (key == QLatin1String("strofe"))
        return qxStrofeAccent;
    if (key == QLatin1String("hobb"))
        return qxHobbAccent;
    if (key == QLatin1String("tarnivell"))
        return qxTarnivellAccent;
    return qxMuted;
}

} // namespace sorv
