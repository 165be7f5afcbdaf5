// The top bar's items at compact and regular widths, with and without a screen video, and the
// title field writing the sketch's name.

#include "screens/recording/controls/top_bar_model.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Checks the top bar in two layers. The pure function topBarItems is run over a table of widths,
// lengths and video flags, and each resulting item is compared with its row. A TopBarModel bound
// to the fixture's session is then driven through the title: setName changes the session's working
// sketch, submitName writes that sketch to the store, and displayName falls back to the sketch's
// own title when the name is empty.
TEST(TopBar, ItemsByWidthAndVideoState)
{
    // The regular buttons are the compact ones plus audioSettings, which moves into the menu at
    // narrow widths, so it stays reachable in both layouts.
    const QStringList regular{"newSketch", "audioSettings", "sessionSettings"};
    const QStringList compact{"newSketch", "sessionSettings"};
    const QStringList inMenu{"audioSettings"};
    struct Case {
        const char* name;
        // Width and recorded length come first; flags left out of a row keep their defaults.
        TopBarInputs in;
        bool libraryEnabled;
        TopBarTrailing trailing;
        QStringList buttons, menu;
        bool share;
        // The expected widths fit the bar's width minus 260, held between 0 and 240: 390 gives
        // 130, 599 would give 339 and stops at 240, and 200 would go negative and gives 0.
        double titleWidth;
    } cases[] = {
        {"regular, never recorded", {1024, 0}, true, TopBarTrailing::buttons, regular, {}, false, 240},
        {"regular, recorded", {1024, 48000}, true, TopBarTrailing::buttons, regular, {}, true, 240},
        {"compact", {390, 48000}, true, TopBarTrailing::buttons, compact, inMenu, true, 130},
        {"just below compact", {599, 48000}, true, TopBarTrailing::buttons, compact, inMenu, true, 240},
        {"narrowest", {200, 48000}, true, TopBarTrailing::buttons, compact, inMenu, true, 0},
        {"no new sketch",
         {1024, 1, false, false, false, false, false},
         true,
         TopBarTrailing::buttons,
         {"audioSettings", "sessionSettings"},
         {},
         true,
         240},
        {"another sketch's video processing",
         {1024, 1, false, false, true, true},
         true,
         TopBarTrailing::buttons,
         regular,
         {},
         false,
         240},
        {"own video recording",
         {1024, 1, true, true, false, true},
         false,
         TopBarTrailing::stopVideo,
         {},
         {},
         false,
         240},
        {"own video processing",
         {390, 1, true, false, true, true},
         false,
         TopBarTrailing::videoProcessing,
         {},
         {},
         false,
         130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TopBarItems items = topBarItems(c.in);
        EXPECT_EQ(items.libraryEnabled, c.libraryEnabled);
        EXPECT_EQ(items.libraryOpacity, c.libraryEnabled ? 1.0 : 0.35);
        EXPECT_EQ(items.trailing, c.trailing);
        EXPECT_EQ(items.trailingButtons, c.buttons);
        EXPECT_EQ(items.settingsMenu, c.menu);
        EXPECT_EQ(items.shareEnabled, c.share);
        EXPECT_DOUBLE_EQ(items.titleWidth, c.titleWidth);
    }
}

// Blank and empty names are both legal: they reach the store untrimmed and without a substitute
// title.
TEST(TopBar, TitleRenamesAndSubmitSavesAsTyped)
{
    SessionFixture fx;
    TopBarModel bar;
    bar.setSession(fx.session.get());
    EXPECT_EQ(bar.lengthSamples(), 0);
    EXPECT_FALSE(bar.shareEnabled());
    EXPECT_FALSE(bar.dateText().isEmpty());

    // Typing changes the working copy; only the return key saves.
    bar.setName("   ");
    EXPECT_EQ(fx.session->sketch().name, "   ");
    EXPECT_FALSE(fx.stored());
    bar.submitName();
    ASSERT_TRUE(fx.stored());
    EXPECT_EQ(fx.stored()->name, "   ");
    bar.setName("");
    bar.submitName();
    EXPECT_EQ(fx.stored()->name, "");
}

TEST(TopBar, AnEmptyTitleShowsTheNameTheLibraryUses)
{
    SessionFixture fx;
    TopBarModel bar;
    bar.setSession(fx.session.get());
    // Unnamed: the date title, as in the library, the log and the exports; never "Untitled".
    EXPECT_EQ(bar.displayName(), fx.session->sketch().displayName());
    // Only the prefix is compared, since the date after it varies.
    EXPECT_TRUE(bar.displayName().startsWith(QStringLiteral("Recording \u00B7 "))) << bar.displayName().toStdString();
    bar.setName("Riff");
    EXPECT_EQ(bar.displayName(), "Riff");
    // Clearing the name must bring the fallback back, with nothing left of "Riff".
    bar.setName("");
    EXPECT_EQ(bar.displayName(), fx.session->sketch().displayName());
}

} // namespace
