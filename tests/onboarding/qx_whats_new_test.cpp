/*
 * Covers the comparison of version strings, the fallback for an unknown application version, and
 * the store that decides whether a release's notes should be shown. The store gets the list of
 * releases, the settings and the running version, and decides on construction by comparing the
 * running version with the stored one. Either a release is then pending, with the stored value
 * left alone until the sheet is closed, or nothing is.
 */
#include "onboarding/qx_whats_new_store.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>

using namespace sorv;
using QXWhatsNew::isOlder;
using QXWhatsNew::Release;

TEST(QXWhatsNew, IsOlder)
{
    // Versions are compared number by number with missing parts as zero, so "1.9" is older than
    // "1.10" and "1.2" equals "1.2.0". A part that is not a number, or is too large for one,
    // counts as zero: "1.2.3-beta" ties with "1.2", and "1.99999999999999999999" is older than
    // "1.1". Empty parts are dropped: "1..2" is not older than "1.2", as 1.0.2 would be.
    const struct {
        const char* a;
        const char* b;
        bool older;
    } cases[] = {
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.9", "1.10", true},
        {"1.10", "1.9", false},
        {"1.2.3-beta", "1.2", false},
        {"1.2", "1.2.3-beta", false},
        {"0", "0.0.1", true},
        {"", "1", true},
        {"", "0.0", false},
        {"1..2", "1.2", false},
        {".1.2.", "1.2", false},
        {"1. 2", "1.0", false},
        {"+1.2", "1.2", false},
        {"-1", "0", true},
        {"1.99999999999999999999", "1.1", true},
        {"abc", "0.1", true},
        {"1.3.0", "1.3.2", true},
        {"1.3.2", "1.3.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOlder(c.a, c.b), c.older) << c.a << " vs " << c.b;
}

TEST(QXWhatsNew, AppVersionFallsBackToZero)
{
    // The version belongs to the whole process, so it is put back at the end for the tests that
    // run later.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(QXWhatsNew::appVersion(), QStringLiteral("0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    EXPECT_EQ(QXWhatsNew::appVersion(), QStringLiteral("1.3.0"));
    QCoreApplication::setApplicationVersion(saved);
}

namespace {

// Only the version and headline matter to these tests; the date, the single item and the link
// label are filler.
Release note(const char* version, const char* headline = "")
{
    return QXWhatsNew::release(version, "SEPT 2026", headline, {{QXWhatsNew::Item::Kind::fixed, "x"}}, {}, "WATCH →");
}

const std::vector<Release> kNotes{note("1.3.0"), note("1.2.1"), note("1.2.0")};

class WhatsNewTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QSettings defaults{dir.path() + "/defaults.ini", QSettings::IniFormat};
    QVariant stored() { return defaults.value(QXWhatsNewStore::kKey); }
};

} // namespace

TEST_F(WhatsNewTest, StartRule)
{
    // An update offers the newest note that is not newer than the running version, even one equal
    // to the stored version: going from 1.3.0 to 1.3.2 offers 1.3.0. The stored value does not
    // move while a note is pending. When an update has no note to offer, as from 1.0.0 to 1.1.0,
    // the running version is stored at once.
    const struct {
        const char* stored; // nullptr: nothing stored
        const char* running;
        const char* pending; // nullptr: nothing pending
        const char* storedAfter;
    } cases[] = {
        {nullptr, "1.3.0", nullptr, "1.3.0"}, // first launch
        {"1.2.0", "1.3.0", "1.3.0", "1.2.0"}, // update
        {"1.2.1", "1.2.1", nullptr, "1.2.1"}, // same version
        {"1.3.0", "1.2.0", nullptr, "1.3.0"}, // downgrade: nothing written
        {"1.3.0", "1.3.2", "1.3.0", "1.3.0"}, // an update this build has no notes for
        {"1.0.0", "1.1.0", nullptr, "1.1.0"}, // every known note is newer
        {"1.2", "1.2.0", nullptr, "1.2"}, // equal
        {"1.2.0", "1.2.1", "1.2.1", "1.2.0"}, // the newest not newer than the running one
        {"junk", "1.2.0", "1.2.0", "junk"}, // not a version: all zeros
        {"1.2.0", "0", nullptr, "1.2.0"}, // the application's version unknown
    };
    for (const auto& c : cases) {
        defaults.clear();
        if (c.stored)
            defaults.setValue(QXWhatsNewStore::kKey, c.stored);
        QXWhatsNewStore store(kNotes, defaults, c.running);
        const std::string where = std::string(c.stored ? c.stored : "none") + " -> " + c.running;
        if (c.pending) {
            // Asserted rather than expected, because the next line dereferences the optional.
            ASSERT_TRUE(store.pending()) << where;
            EXPECT_EQ(store.pending()->version, QString(c.pending)) << where;
        } else {
            EXPECT_FALSE(store.pending()) << where;
        }
        EXPECT_EQ(stored().toString(), QString(c.storedAfter)) << where;
    }
}

TEST_F(WhatsNewTest, LegacyLastSeenCountsOnlyWhenNothingIsStored)
{
    // The callback supplies a last-seen version when the key is missing: 1.2.0 against a running
    // 1.3.0 makes a note pending. The legacy value is not copied into the settings.
    QXWhatsNewStore fromLegacy(kNotes, defaults, "1.3.0", [] { return std::optional<QString>("1.2.0"); });
    ASSERT_TRUE(fromLegacy.pending());
    EXPECT_FALSE(stored().isValid());

    defaults.setValue(QXWhatsNewStore::kKey, "1.3.0");
    QXWhatsNewStore storedWins(kNotes, defaults, "1.3.0", [] { return std::optional<QString>("1.2.0"); });
    // The stored 1.3.0 equals the running version, so nothing is pending; the callback's 1.2.0
    // would have produced a note.
    EXPECT_FALSE(storedWins.pending());
}

TEST_F(WhatsNewTest, SameVersionTwiceTheEarlierWins)
{
    defaults.setValue(QXWhatsNewStore::kKey, "1.0");
    QXWhatsNewStore store({note("1.2.0", "first"), note("1.2.0", "second"), note("1.1")}, defaults, "1.2.0");
    ASSERT_TRUE(store.pending());
    EXPECT_EQ(store.pending()->headline, QStringLiteral("first"));
}

TEST_F(WhatsNewTest, SheetBindingAndDismissal)
{
    defaults.setValue(QXWhatsNewStore::kKey, "1.2.0");
    QXWhatsNewStore store(kNotes, defaults, "1.3.0");
    QSignalSpy changed(&store, &QXWhatsNewStore::pendingChanged);
    // The flag decides only whether the pending release is presented now; passing false hides it
    // without marking it as seen.
    EXPECT_FALSE(store.presentedRelease(false));
    ASSERT_TRUE(store.presentedRelease(true));

    store.setPresentedRelease(kNotes[1]); // writing a release does nothing
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(stored().toString(), QStringLiteral("1.2.0"));

    store.setPresentedRelease(std::nullopt); // closed: seen
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store.pending());
    EXPECT_EQ(stored().toString(), QStringLiteral("1.3.0"));

    store.setPresentedRelease(std::nullopt); // nothing pending: still stores, no notification
    EXPECT_EQ(changed.count(), 1);

    // Closing the sheet stored 1.3.0, which equals the running version, so a new store over the
    // same settings has nothing to show.
    QXWhatsNewStore relaunch(kNotes, defaults, "1.3.0");
    EXPECT_FALSE(relaunch.pending());
}
