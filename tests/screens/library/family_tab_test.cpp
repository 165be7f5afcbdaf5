// The family tab's controller fed by a second member of the family: another app writes the shared
// registry and its audio in a temporary family group, and the library reads it when the tab is
// entered. Rows, owner chips, the filter, and the three actions through the real store and the
// real import pipeline.

#include "screens/library/family_tab.h"

#include "../../store/audio_fixtures.h"
#include "library_fixture.h"
#include "screens/library/family_rail.h"
#include "screens/library/import_pipeline.h"
#include "support/patience.h"

#include <QSignalSpy>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <limits>

using namespace sorv;
using namespace sorv::test;

namespace {

struct FamilyTabRig : ::testing::Test {
    LibraryRig rig;
    TempDir group;
    PellimarShared family{group.path()};
    PellimarShared sibling{group.path()}; // another app of the family, on the same folder
    FamilyTab* tab = nullptr;

    void SetUp() override
    {
        rig.store = std::make_unique<SorvStore>(rig.docs.path() + "/Sorv", &family);
        tab = rig.open().familyTab();
    }

    // The sibling app publishes an entry with a tone of `seconds` in the given format.
    SuiteEntry publish(const QString& title, const QString& owner, std::vector<QString> apps = {}, double seconds = 1.0,
                       int subtype = SF_FORMAT_PCM_16, double ageSeconds = 0)
    {
        SuiteEntry e;
        e.id = QUuid::createUuid();
        e.title = title;
        e.owner = owner;
        e.apps = std::move(apps);
        e.createdAt = Date{Date::now().seconds - ageSeconds};
        e.durationSec = seconds;
        e.sampleRate = 48000;
        e.waveform = {0.2f, 0.8f, 0.5f};
        e.wavName = PellimarShared::stagedAudioName(e.id);
        EXPECT_TRUE(writeSound(*sibling.audioFolder() + "/" + e.wavName, SF_FORMAT_WAV | subtype, 1, 48000,
                               (long long)(seconds * 48000),
                               [](long long i, int) { return float(0.3 * std::sin(i * 0.05)); }));
        sibling.reloadRegistry();
        std::vector<SuiteEntry> entries = sibling.entries();
        entries.push_back(e);
        sibling.setEntries(entries);
        sibling.saveRegistry();
        return e;
    }

    QStringList titles()
    {
        QStringList out;
        for (const QVariant& row : tab->rows())
            out.append(row.toMap().value("title").toString());
        return out;
    }
    QVariantMap row(const QString& title)
    {
        for (const QVariant& r : tab->rows()) {
            if (r.toMap().value("title") == title)
                return r.toMap();
        }
        return {};
    }
    // Enters the tab, which reads the registry again.
    void enter()
    {
        rig.library->setTab(LibraryController::collectionsTab);
        rig.library->setTab(LibraryController::pellimarTab);
    }
    void waitForImport()
    {
        ImportPipeline& pipeline = *rig.library->importer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pipeline.running(); }, kPatienceMs));
    }
};

} // namespace

TEST_F(FamilyTabRig, ShowsOtherAppsEntriesWithTheirChipsAndFollowsTheFilter)
{
    EXPECT_TRUE(tab->rows().isEmpty());
    EXPECT_EQ(tab->emptyDescription(),
              "Files from Vindle, Strofe and Hobb appear here once they register into the rail.");
    publish("Mine", "sorv", {}, 1, SF_FORMAT_PCM_16, 10);
    enter();
    EXPECT_TRUE(tab->rows().isEmpty()); // only this app's own entry
    EXPECT_EQ(tab->emptyDescription(),
              "Files from Vindle, Strofe and Hobb appear here once they register into the rail.");

    publish("Riff", "vindle", {"sorv", "vindle"}, 59.99, SF_FORMAT_PCM_16, 8);
    publish("Hook", "strofe", {}, 1, SF_FORMAT_PCM_16, 6);
    publish("Odd", "Vindle", {}, 1, SF_FORMAT_PCM_16, 4); // owners match with case
    publish("Kin", "tarnivell", {}, 1, SF_FORMAT_PCM_16, 2); // not offered by the filter
    EXPECT_TRUE(tab->rows().isEmpty()); // not read until the tab is entered again
    enter();
    EXPECT_EQ(titles(), (QStringList{"Hook", "Riff"})); // newest first
    const QVariantMap riff = row("Riff");
    EXPECT_EQ(riff.value("duration"), "0:59");
    EXPECT_EQ(riff.value("owner"), "vindle");
    QStringList chips;
    for (const QVariant& chip : riff.value("tags").toList())
        chips.append(chip.toMap().value("tag").toString());
    EXPECT_EQ(chips, (QStringList{"VINDLE", "SORV"}));
    EXPECT_EQ(riff.value("waveform").toList().size(), 3);

    EXPECT_EQ(tab->filterLabel(), "FILTER");
    tab->toggleFilter("vindle");
    EXPECT_EQ(tab->filterLabel(), "FILTER · 2/3");
    EXPECT_EQ(titles(), QStringList{"Hook"});
    tab->toggleFilter("strofe");
    EXPECT_TRUE(tab->rows().isEmpty());
    EXPECT_EQ(tab->emptyDescription(), "None match the filter — click FILTER to include more apps.");
    QVariantList checked;
    for (const QVariant& o : tab->filterOptions())
        checked.append(o.toMap().value("checked"));
    EXPECT_EQ(checked, (QVariantList{false, false, true}));
    tab->toggleFilter("vindle");
    tab->toggleFilter("strofe");
    EXPECT_EQ(tab->filterLabel(), "FILTER");
    EXPECT_EQ(titles(), (QStringList{"Hook", "Riff"}));
}

TEST_F(FamilyTabRig, ATapLinksTheEntryOnceAndCopyAlwaysMakesANewSketch)
{
    const SuiteEntry riff = publish("Riff", "vindle", {}, 1.0, SF_FORMAT_PCM_16, 4);
    const SuiteEntry deep = publish("Deep", "hobb", {}, 1.0, SF_FORMAT_PCM_24, 2);
    enter();
    const QString riffID = uuidText(riff.id);

    // First tap: imported under the entry's own identifier and opened.
    tab->open(riffID);
    EXPECT_EQ(rig.library->importer()->jobKey(), riffID);
    EXPECT_EQ(rig.library->importer()->jobLabel(), "IMPORTING · Riff");
    tab->open(uuidText(deep.id)); // ignored while the import runs
    waitForImport();
    EXPECT_EQ(rig.library->selected(), riff.id);
    ASSERT_NE(rig.store->find(riff.id), nullptr);
    EXPECT_EQ(rig.store->find(riff.id)->name, "Riff");
    rig.library->closeRecording();

    // Second tap: the same sketch opens, nothing is imported.
    const std::size_t count = rig.store->recordings().size();
    tab->open(riffID);
    EXPECT_FALSE(rig.library->importer()->running());
    EXPECT_EQ(rig.library->selected(), riff.id);
    EXPECT_EQ(rig.store->recordings().size(), count);
    rig.library->closeRecording();

    // A 24-bit file comes in as the user's own copy, found again by its derived identifier.
    tab->open(uuidText(deep.id));
    waitForImport();
    EXPECT_EQ(rig.library->selected(), ownCopyID(deep));
    EXPECT_EQ(rig.store->find(ownCopyID(deep))->name, "Deep (copy)");
    rig.library->closeRecording();
    tab->open(uuidText(deep.id));
    EXPECT_FALSE(rig.library->importer()->running());
    EXPECT_EQ(rig.library->selected(), ownCopyID(deep));
    rig.library->closeRecording();

    // "Copy as Sorv" twice: two more sketches, each new.
    for (int i = 0; i < 2; ++i) {
        tab->copy(riffID);
        EXPECT_EQ(rig.library->importer()->jobKey(), riffID);
        waitForImport();
        rig.library->closeRecording();
    }
    int copies = 0;
    for (const SorvRecording& r : rig.store->recordings()) {
        if (r.name == "Riff (copy)") {
            ++copies;
            EXPECT_NE(r.id, riff.id);
            EXPECT_NE(r.id, ownCopyID(riff));
        }
    }
    EXPECT_EQ(copies, 2);

    // The play button previews the shared file; a second tap stops it.
    tab->play(riffID);
    ASSERT_FALSE(rig.previews.opened.empty());
    EXPECT_EQ(rig.previews.opened.back().toLocalFile(), *family.audioPath(riff));
    EXPECT_EQ(rig.library->previewID(), riffID);
    tab->play(riffID);
    EXPECT_EQ(rig.library->previewID(), "");
}

TEST_F(FamilyTabRig, DurationsAnotherAppWroteAreShownSafely)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{59.99, "0:59"}, {75.9, "1:15"}, {3600, "60:00"}, {-3, "--:--"}, {1e300, "--:--"}};
    std::vector<SuiteEntry> entries;
    for (const auto& c : cases) {
        SuiteEntry e;
        e.id = QUuid::createUuid();
        e.title = QString::number(c.seconds);
        e.owner = "hobb";
        e.durationSec = c.seconds;
        e.wavName = "x.wav";
        entries.push_back(e);
    }
    // Not-a-number can't be written to the registry; it can only come from memory.
    SuiteEntry nan = entries.front();
    nan.id = QUuid::createUuid();
    nan.title = "nan";
    nan.durationSec = std::numeric_limits<double>::quiet_NaN();
    entries.push_back(nan);
    family.setEntries(entries);
    for (const auto& c : cases)
        EXPECT_EQ(row(QString::number(c.seconds)).value("duration"), c.text) << c.seconds;
    EXPECT_EQ(row("nan").value("duration"), "--:--");
}
