// The file importer's rows are picked as on a desktop: click, Ctrl+click, Shift+click.

#include "screens/library/file_selection.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

struct Click {
    int row;
    bool toggle;
    bool extend;
};

TEST(FileSelection, PicksAsADesktopFileListDoes)
{
    const struct {
        const char* what;
        std::vector<Click> clicks;
        QList<int> picked;
    } cases[] = {
        {"a click picks one", {{3, false, false}}, {3}},
        {"another click picks another instead", {{3, false, false}, {1, false, false}}, {1}},
        {"Ctrl+click adds", {{3, false, false}, {1, true, false}, {5, true, false}}, {1, 3, 5}},
        {"Ctrl+click on a picked row takes it away", {{3, false, false}, {1, true, false}, {3, true, false}}, {1}},
        {"Shift+click picks the run from the last click", {{2, false, false}, {5, false, true}}, {2, 3, 4, 5}},
        {"the run goes either way, from the same start", {{4, false, false}, {6, false, true}, {1, false, true}}, {1, 2, 3, 4}},
        {"Ctrl+Shift+click adds the run", {{0, false, false}, {4, true, false}, {6, true, true}}, {0, 4, 5, 6}},
        {"Shift+click without a start picks one", {{2, false, true}}, {2}},
        {"no row picks nothing", {{-1, false, false}}, {}},
    };
    for (const auto& c : cases) {
        FileSelection selection;
        for (const Click& click : c.clicks)
            selection.click(click.row, click.toggle, click.extend);
        EXPECT_EQ(selection.rows(), c.picked) << c.what;
        EXPECT_EQ(selection.count(), c.picked.size()) << c.what;
    }
}

TEST(FileSelection, AllAndNone)
{
    FileSelection selection;
    selection.selectAll(3);
    EXPECT_EQ(selection.rows(), (QList<int>{0, 1, 2}));
    selection.clear();
    EXPECT_TRUE(selection.rows().isEmpty());
    // After a clear a Shift+click starts from itself.
    selection.click(2, false, true);
    EXPECT_EQ(selection.rows(), QList<int>{2});
}

} // namespace
