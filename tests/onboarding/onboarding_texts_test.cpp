/*
 * Checks the onboarding content built into the program against a text fixture and pins its size.
 * dump() flattens the tracks with their steps, then the releases with their items, into one
 * tab-separated line per text, in content order. The first test compares those lines with the
 * fixture by position, so both the line format and the order have to agree; the second needs no
 * fixture and checks counts, unique ids and empty links.
 */
#include "onboarding/release_notes.h"
#include "onboarding/training_tracks.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

using namespace sorv;

namespace {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a newly added kind.
QString kindName(QXWhatsNew::Item::Kind kind)
{
    switch (kind) {
    case QXWhatsNew::Item::Kind::new_:
        return QStringLiteral("new");
    case QXWhatsNew::Item::Kind::better:
        return QStringLiteral("better");
    case QXWhatsNew::Item::Kind::fixed:
        return QStringLiteral("fixed");
    }
    return {};
}

// The same lines scripts/onboarding-texts writes beside the texts it copies.
QStringList dump()
{
    QStringList lines;
    for (const auto& track : trainingTracks()) {
        lines << QStringLiteral("track %1 title\t%2").arg(track.id, track.title);
        for (const auto& step : track.steps) {
            lines << QStringLiteral("step %1/%2 title\t%3").arg(track.id, step.id, step.title);
            lines << QStringLiteral("step %1/%2 line\t%3").arg(track.id, step.id, step.line);
        }
    }
    for (const auto& release : releaseNotes()) {
        lines << QStringLiteral("release %1 date\t%2").arg(release.version, release.date);
        lines << QStringLiteral("release %1 headline\t%2").arg(release.version, release.headline);
        lines << QStringLiteral("release %1 link\t%2").arg(release.version, release.link.toString());
        lines << QStringLiteral("release %1 linkLabel\t%2").arg(release.version, release.linkLabel);
        // Item numbers start again at 1 for each release.
        int n = 0;
        // The item's text goes in with the last arg() call, so a "%1" inside it is not taken for a
        // placeholder by a later one.
        for (const auto& item : release.items)
            lines << QStringLiteral("release %1 item %2 %3\t%4")
                         .arg(release.version)
                         .arg(++n)
                         .arg(kindName(item.kind), item.text);
    }
    return lines;
}

} // namespace

TEST(OnboardingTexts, MatchTheCopiedText)
{
    const QStringList expected =
        QString::fromUtf8(test::readFile(test::fixturePath("onboarding/texts.txt"))).split('\n', Qt::SkipEmptyParts);
    // Stops here when the fixture is empty or could not be read, instead of reporting a mismatch
    // on the first line.
    ASSERT_FALSE(expected.isEmpty());
    const QStringList actual = dump();
    // Runs to the longer of the two lists. value(i) past the end gives an empty string, so a
    // missing or extra line fails with its own number rather than reading out of range.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

TEST(OnboardingTexts, ShapeOfTheContent)
{
    int steps = 0;
    QSet<QString> ids;
    for (const auto& track : trainingTracks())
        for (const auto& step : track.steps) {
            ++steps;
            ids.insert(step.id);
        }
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(ids.size(), 8); // step ids are unique across tracks

    const auto& releases = releaseNotes();
    ASSERT_EQ(releases.size(), 3u);
    EXPECT_EQ(releases[0].items.size() + releases[1].items.size() + releases[2].items.size(), 38u);
    EXPECT_EQ(&releases, &releaseNotes()); // built once
    QSet<QUuid> itemIDs;
    for (const auto& release : releases)
        for (const auto& item : release.items)
            itemIDs.insert(item.id);
    // A set drops duplicates, so it reaches the 38 items counted above only if no two share an id.
    EXPECT_EQ(itemIDs.size(), 38);
    // No release's notes carry an address of their own: the settings give the one page.
    for (const auto& release : releases)
        EXPECT_TRUE(release.link.isEmpty()) << release.version.toStdString();
}
