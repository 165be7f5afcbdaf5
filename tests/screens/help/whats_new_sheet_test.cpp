// The what's-new sheet's texts for each release, and GOT IT through the root's gate: it stores
// the running version, and the notes stay back while a start-recording request is under way.

#include "launch/sorv_record_request.h"
#include "launch/sorv_record_request_gate.h"
#include "screens/help/whats_new_sheet.h"
#include "support/patience.h"

#include "help_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// The sheet is a member and the fixture a base, so the sheet is destroyed before the services it
// points to. Tests call open() before setServices() and showPending(), as there are no services
// until then.
struct WhatsNew : ::testing::Test, test::HelpFixture {
    WhatsNewSheet sheet;
    void showPending(const QString& version)
    {
        // Searches the releases the services hold, which carry any page that open() was given. A
        // version that is not among them leaves the pending notes as they were.
        for (const QXWhatsNew::Release& r : services->releases)
            if (r.version == version)
                whatsNew->setPending(r);
    }
};

TEST_F(WhatsNew, TextsOfEachRelease)
{
    settings->setValue(QXTrainingStore::kDoneKey, QStringList{});
    open(withReleasePage(releaseNotes(), QUrl("https://example.org/sorv/mac")));
    sheet.setServices(svc());
    // The app name comes in three spellings to show that the title puts it in capitals: "sorv"
    // gives "SORV 1.2.1". The page is given for all the notes, yet only 1.2.1 shows a link.
    const struct {
        const char* version;
        const char* appName;
        const char* title;
        const char* headline;
        int items;
        const char* linkLabel;
    } cases[] = {
        {"1.3.0", "SORV", "SORV 1.3.0", "the controller update", 26, ""},
        {"1.2.1", "sorv", "SORV 1.2.1", "the linux update", 4, "THE LINUX BUILD →"},
        {"1.2.0", "Sorv", "SORV 1.2.0", "the flow update", 8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        sheet.setAppName(c.appName);
        showPending(c.version);
        // The expected texts are decoded as UTF-8, which the arrow in the link label needs.
        EXPECT_EQ(sheet.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(sheet.date(), "SEPT 2026");
        EXPECT_EQ(sheet.headline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(sheet.items().size(), c.items);
        EXPECT_EQ(sheet.linkLabel(), QString::fromUtf8(c.linkLabel));
        // An empty expected label stands for no link, so its first character decides.
        EXPECT_EQ(sheet.hasLink(), *c.linkLabel != 0);
    }
    // The kinds and their labels, in list order.
    showPending("1.3.0");
    const QVariantMap sixth = sheet.items().at(5).toMap(), eighth = sheet.items().at(7).toMap();
    EXPECT_EQ(sheet.items().at(0).toMap()["label"], "NEW");
    EXPECT_EQ(sixth["label"], "FIXED");
    EXPECT_EQ(eighth["kind"], "better");
    EXPECT_EQ(eighth["label"], "BETTER");
}

TEST_F(WhatsNew, LinkOpensAndSharesTheConfiguredPage)
{
    const QUrl page("https://example.org/sorv/mac");
    open(withReleasePage(releaseNotes(), page));
    sheet.setServices(svc());
    showPending("1.2.1");
    EXPECT_EQ(sheet.link(), page);
    sheet.openLink();
    sheet.shareLink();
    EXPECT_EQ(opened, QList<QUrl>{page});
    EXPECT_EQ(copied, QStringList{page.toString()});
    EXPECT_TRUE(whatsNew->hasPending()); // neither closes the notes

    showPending("1.3.0"); // no page: neither does anything
    sheet.openLink();
    // Still the one page opened above.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(WhatsNew, WithoutAPageSetTheLinuxBuildRowShowsNoLink)
{
    // As shipped, and with the page setting empty.
    for (const auto& releases : {releaseNotes(), withReleasePage(releaseNotes(), QUrl())}) {
        // Each round rebuilds the stores and services, so the sheet is given them and the notes
        // are made pending again.
        open(releases);
        sheet.setServices(svc());
        showPending("1.2.1");
        EXPECT_FALSE(sheet.hasLink()) << sheet.link().toString().toStdString();
        sheet.openLink();
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(WhatsNew, KeepsItsNotesWhileClosing)
{
    settings->setValue(QXWhatsNewStore::kKey, "1.2.0");
    open();
    sheet.setServices(svc());
    ASSERT_TRUE(sheet.hasRelease());
    // Takes the notes out of the store while the sheet is still up; its title must not go blank
    // with them.
    whatsNew->dismiss();
    EXPECT_EQ(sheet.title(), "SORV 1.3.0");
}

TEST_F(WhatsNew, GotItThroughTheGate)
{
    // Stored 1.2.0, running 1.3.0: the 1.3.0 notes are pending.
    settings->setValue(QXWhatsNewStore::kKey, "1.2.0");
    open();
    SorvRecordRequest request;
    // The gate is given the stores themselves, so it can only be made after open().
    SorvRecordRequestGate gate(request, *whatsNew, *training);
    sheet.setServices(svc());

    // The notes show only when no request is pending and no hold is set; either one is enough to
    // keep them back. The state that shows them comes last because the GOT IT after the loop
    // relies on it.
    const struct {
        bool pending;
        bool holding;
        bool shown;
    } states[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
    const QUuid held = QUuid::createUuid();
    for (const auto& s : states) {
        request.setPending(s.pending);
        request.setHoldFor(s.holding ? std::optional(held) : std::nullopt);
        // The gate's answer is polled while events run, so it need not change within the setter
        // calls.
        QTRY_COMPARE_WITH_TIMEOUT(gate.whatsNewShown(), s.shown, sorv::test::kPatienceMs);
        // GOT IT while withheld does not count as seen.
        if (!s.shown) {
            gate.whatsNewClosed();
            EXPECT_TRUE(whatsNew->hasPending());
            EXPECT_EQ(settings->value(QXWhatsNewStore::kKey).toString(), "1.2.0");
        }
    }
    // The same call as in the loop, but with the notes on show: now it clears them and stores the
    // running version.
    gate.whatsNewClosed(); // GOT IT
    EXPECT_FALSE(whatsNew->hasPending());
    EXPECT_EQ(settings->value(QXWhatsNewStore::kKey).toString(), "1.3.0");
    QTRY_COMPARE_WITH_TIMEOUT(gate.whatsNewShown(), false, sorv::test::kPatienceMs);

    // The next launch of the same version shows nothing.
    open();
    // The stored version now equals the running 1.3.0 that open() assumes by default.
    EXPECT_FALSE(whatsNew->hasPending());
}

} // namespace
