// The theme follows the tweaks' vibe and the picked take colour, and each signal fires only
// when a value it covers moved.

#include "look/palette.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"
#include "platform/base/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace sorv {
namespace {

class ThemeTest : public ::testing::Test {
protected:
    // The user settings are cleared on both sides of a test, so a value stored by an earlier test
    // or run cannot leak in and nothing is left behind.
    void SetUp() override { Settings::user()->clear(); }
    void TearDown() override { Settings::user()->clear(); }
};

struct Spies {
    // The counts start at zero when the spies attach, so the theme must already be in its starting
    // state by then.
    explicit Spies(SorvTheme& theme)
        : vibe(&theme, &SorvTheme::vibeChanged), palette(&theme, &SorvTheme::paletteChanged),
          accents(&theme, &SorvTheme::currentAccentChanged)
    {}
    std::array<qsizetype, 3> counts() const { return {vibe.count(), palette.count(), accents.count()}; }
    QSignalSpy vibe, palette, accents;
};

TEST_F(ThemeTest, EveryTokenFollowsTheVibe)
{
    // The theme is built on the tweaks and follows them, so the tweaks come first and are
    // destroyed last.
    SorvTweaks tweaks;
    SorvTheme theme(tweaks);
    for (SorvVibe vibe : {SorvVibe::drive, SorvVibe::wall, SorvVibe::calm}) {
        SCOPED_TRACE(std::string(rawValue(vibe)));
        tweaks.setVibe(vibe);
        const Palette& p = Palette::of(vibe);
        EXPECT_EQ(theme.vibeIndex(), vibeIndexOf(vibe));
        EXPECT_EQ(theme.vibeName().toStdString(), rawValue(vibe));
        // With nothing picked, the three current colours must equal the palette's own accent, soft
        // accent and foam.
        const std::pair<QColor, Rgba> tokens[] = {
            {theme.bg(), p.bg},
            {theme.surface(), p.surface},
            {theme.border(), p.border},
            {theme.accent(), p.accent},
            {theme.accentSoft(), p.accentSoft},
            {theme.foam(), p.foam},
            {theme.muted(), p.muted},
            {theme.text(), p.text},
            {theme.danger(), p.danger},
            {theme.currentAccent(), p.accent},
            {theme.currentAccentSoft(), p.accentSoft},
            {theme.currentFoam(), p.foam},
        };
        for (const auto& [shown, expected] : tokens)
            EXPECT_EQ(shown, toQColor(expected));
    }
}

TEST_F(ThemeTest, NotifiesOnlyRealChanges)
{
    SorvTweaks tweaks;
    tweaks.setVibe(SorvVibe::sorv);
    SorvTheme theme(tweaks);
    Spies spies(theme);
    const Rgba picked = Rgba::rgb(0.1, 0.8, 0.3);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::array<qsizetype, 3> counts; // vibe, palette, current accents (running totals)
    };
    // The steps run in order on one theme, and their totals build on each other. Changing to drive
    // moves all three to 1, picking a colour adds one to the accents, and meadow under the pick
    // adds one to vibe and palette alone. Repeating a value adds nothing.
    const Step steps[] = {
        {"same vibe again", [&] { tweaks.setVibe(SorvVibe::sorv); }, {0, 0, 0}},
        {"new vibe", [&] { tweaks.setVibe(SorvVibe::drive); }, {1, 1, 1}},
        {"pick a colour", [&] { theme.setPickedColor(picked); }, {1, 1, 2}},
        {"same colour again", [&] { theme.setPickedColor(picked); }, {1, 1, 2}},
        // The picked colour hides the vibe's accents: only the palette moves.
        {"new vibe under a pick", [&] { tweaks.setVibe(SorvVibe::meadow); }, {2, 2, 2}},
        {"clear the pick", [&] { theme.setPickedColor(std::nullopt); }, {2, 2, 3}},
        {"clear again", [&] { theme.setPickedColor(std::nullopt); }, {2, 2, 3}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(spies.counts(), s.counts) << s.what;
    }
}

TEST_F(ThemeTest, PickedColourShowsThroughTheAccentsOnly)
{
    SorvTweaks tweaks;
    tweaks.setVibe(SorvVibe::calm);
    SorvTheme theme(tweaks);
    const Rgba picked = Rgba::rgb(0.9, 0.2, 0.1);
    theme.setPickedColor(picked);
    EXPECT_EQ(theme.currentAccentRgba(), picked);
    EXPECT_EQ(theme.currentFoamRgba(), picked);
    // The soft accent takes the picked colour as it is, with no softer shade worked out, while
    // accent() and palette() keep the vibe's own.
    EXPECT_EQ(theme.currentAccentSoft(), toQColor(picked));
    EXPECT_EQ(theme.accent(), toQColor(Palette::calm().accent));
    EXPECT_EQ(theme.palette(), Palette::calm());
    // Clearing brings the vibe's accents back, so a pick must not overwrite the palette.
    theme.setPickedColor(std::nullopt);
    EXPECT_EQ(theme.currentAccentRgba(), Palette::calm().accent);
    EXPECT_EQ(theme.currentFoamRgba(), Palette::calm().foam);
}

// Every name the views read off the theme and the tweaks is one they have: QML reads a name they
// lack as undefined, which draws nothing and says nothing.
TEST_F(ThemeTest, EveryTokenTheViewsReadExists)
{
    const std::pair<const char*, const QMetaObject*> singletons[] = {
        {"SorvTheme", &SorvTheme::staticMetaObject},
        {"SorvTweaks", &SorvTweaks::staticMetaObject},
    };
    const QString src = qEnvironmentVariable("SORV_SOURCE_DIR") + "/src";
    QDirIterator files(src, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    // Counts the names found. With a wrong or unset SORV_SOURCE_DIR the loop could find no files
    // and pass without checking anything, which the last check turns into a failure.
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& [singleton, meta] : singletons) {
            // Captures the name right after the dot, so in SorvTheme.bg.r only bg is looked up.
            // The word boundary keeps out a longer identifier that merely ends in the singleton's
            // name. Text in comments and strings counts too.
            const QRegularExpression use(QStringLiteral("\\b%1\\.([A-Za-z_][A-Za-z0-9_]*)").arg(singleton));
            for (auto uses = use.globalMatch(text); uses.hasNext();) {
                const QByteArray name = uses.next().captured(1).toUtf8();
                ++read;
                // Properties are tried first, then methods, whose list includes signals, slots and
                // inherited ones. Enum values are in neither and would be reported as not
                // existing.
                bool exists = meta->indexOfProperty(name) >= 0;
                for (int m = 0; m < meta->methodCount() && !exists; ++m)
                    exists = meta->method(m).name() == name;
                EXPECT_TRUE(exists) << singleton << "." << name.toStdString() << " in "
                                    << QDir(src).relativeFilePath(path).toStdString();
            }
        }
    }
    EXPECT_GT(read, 0) << "no view under " << src.toStdString() << " reads the theme";
}

} // namespace
} // namespace sorv
