// What the family tab derives from the registry: which entries the owner filter lets through,
// the filter's label, the empty state's line, a row's owner chips and the own copy's identifier.

#include "screens/library/family_rail.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Gives each entry a fresh random identifier, so only the owner and the app list decide what the
// filter, empty-state and chip checks see.
SuiteEntry entry(const QString& owner, std::vector<QString> apps = {})
{
    SuiteEntry e;
    e.id = QUuid::createUuid();
    e.title = owner + " take";
    e.owner = owner;
    e.apps = std::move(apps);
    return e;
}

// The same three tags that railFilterOwners() is expected to list, here without an order. A change
// to the offered owners has to be made here too, since a filter equal to this set stands for
// "nothing filtered out".
QSet<QString> all()
{
    return {"vindle", "strofe", "hobb"};
}

} // namespace

TEST(FamilyRail, TheFilterShowsOtherAppsByExactOwner)
{
    EXPECT_EQ(railFilterOwners(), (QStringList{"vindle", "strofe", "hobb"}));
    const struct {
        const char* owner;
        QSet<QString> filter;
        bool visible;
    } cases[] = {
        {"vindle", all(), true},
        {"hobb", {"hobb"}, true},
        {"vindle", {"strofe", "hobb"}, false},
        {"sorv", all() + QSet<QString>{"sorv"}, false}, // never this app's own
        {"Vindle", all(), false}, // owners match with case
        {"tarnivell", all(), false}, // a family app the filter can't offer
        {"", all(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(railEntryVisible(entry(c.owner), c.filter), c.visible) << c.owner;
}

TEST(FamilyRail, FilterLabelAndEmptyState)
{
    // With all three owners chosen the count is dropped. An empty filter is a real choice of none
    // and reads 0/3; it does not fall back to showing everything.
    EXPECT_EQ(railFilterLabel(all()), "FILTER");
    EXPECT_EQ(railFilterLabel({"vindle", "hobb"}), "FILTER · 2/3");
    EXPECT_EQ(railFilterLabel({"strofe"}), "FILTER · 1/3");
    EXPECT_EQ(railFilterLabel({}), "FILTER · 0/3");

    const QString none = "Files from Vindle, Strofe and Hobb appear here once they register into the rail.";
    const QString hidden = "None match the filter — click FILTER to include more apps.";
    EXPECT_EQ(railEmptyDescription({}), none);
    // This app's own entries count as nothing to show, so two of them still give the line for an
    // empty registry. One entry from any other owner switches to the filter line, even
    // "tarnivell", which no filter choice can reveal.
    EXPECT_EQ(railEmptyDescription({entry("sorv"), entry("sorv")}), none);
    EXPECT_EQ(railEmptyDescription({entry("sorv"), entry("vindle")}), hidden);
    EXPECT_EQ(railEmptyDescription({entry("tarnivell")}), hidden);
}

TEST(FamilyRail, OwnerChipsComeFirstEachTagOnce)
{
    // The owner leads, then the apps follow in their stored order, skipping tags already listed:
    // strofe with hobb, sorv, hobb, strofe gives strofe, hobb, sorv. Tags compare with case, so
    // "Vindle" stays beside "vindle".
    const struct {
        const char* owner;
        std::vector<QString> apps;
        QStringList tags;
    } cases[] = {
        {"vindle", {"sorv", "vindle"}, {"vindle", "sorv"}},
        {"hobb", {}, {"hobb"}},
        {"strofe", {"hobb", "sorv", "hobb", "strofe"}, {"strofe", "hobb", "sorv"}},
        {"vindle", {"Vindle"}, {"vindle", "Vindle"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suiteEntryTags(entry(c.owner, c.apps)), c.tags) << c.owner;
}

TEST(FamilyRail, OwnCopyIDFlipsTheFirstAndLastByte)
{
    SuiteEntry e;
    e.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // The all-zero identifier exposes the masks themselves: 00 becomes 5A at the front and A5 at
    // the end, with the bytes between unchanged.
    EXPECT_EQ(ownCopyID(e), QUuid::fromString(QStringLiteral("5A000000-0000-0000-0000-0000000000A5")));
    e.id = QUuid::fromString(QStringLiteral("5A123456-789A-BCDE-F012-3456789ABCA5"));
    EXPECT_EQ(ownCopyID(e), QUuid::fromString(QStringLiteral("00123456-789A-BCDE-F012-3456789ABC00")));
    SuiteEntry copy;
    copy.id = ownCopyID(e);
    // Applying the flip twice gives back the first identifier, so a copy's own derived identifier
    // is that of its source entry.
    EXPECT_EQ(ownCopyID(copy), e.id);
}
