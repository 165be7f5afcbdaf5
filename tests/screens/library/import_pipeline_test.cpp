// The import pipeline over scripted sources: how a batch ends (opened, noticed, error line), its
// texts, its log lines in order, progress that only rises and reports of ended items ignored.

#include "library_fixture.h"

#include "platform/files/json_coding.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_notices.h"
#include "store/sketches/audio_import.h"
#include "suite/suite_entry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

// A source whose answer the test gives when it likes.
struct Held {
    // Both callbacks stay here after the item has ended, which lets a test send late progress or a
    // second answer.
    ImportProgress progress;
    ImportDone done;
};

// Stands in for the app around the pipeline: each service only records its call or returns a field
// the test sets. The lambdas hold `this`, and `pipeline` is declared last so that the fields they
// use are built before it and destroyed after it.
struct PipelineRig {
    bool busy = false;
    int previewStops = 0;
    int rescans = 0;
    std::vector<QUuid> opened;
    std::vector<LibraryNotice> notices;
    QString error;
    QString unreadable; // what the app says it can't read
    // One entry per source that was run, in starting order, so its size tells how many items the
    // pipeline has started.
    std::vector<Held> held;
    // The services are matched by position. The first and the sixth have the same shape, so
    // swapping them would still compile and would only mix up previewStops and rescans.
    ImportPipeline pipeline{ImportPipeline::Services{
        [this] { ++previewStops; },
        [this] { return busy; },
        [this](const SorvRecording& r) { opened.push_back(r.id); },
        [this](const LibraryNotice& n) { notices.push_back(n); },
        [this](const QString& e) { error = e; },
        [this] { ++rescans; },
        [this] { return unreadable; },
    }};

    ImportSource heldSource(const QString& name, bool capture = false)
    {
        ImportSource s;
        s.key = "/in/" + name;
        s.name = name;
        s.capture = capture;
        // Running the source just stores the callbacks. The item then stays in progress until the
        // test calls done, with no threads or files involved.
        s.run = [this](ImportProgress progress, ImportDone done) {
            held.push_back({std::move(progress), std::move(done)});
        };
        return s;
    }
};

// An item's outcome: read (maybe trimmed) or failed.
struct Outcome {
    bool read = true;
    bool trimmed = false;
    // Passed on for untrimmed items as well, so the rows with a plain "IMPORTED" kicker also show
    // that the label is ignored unless the item was trimmed.
    QString keptLabel = "5:00";
};

// Each call gives a fresh id, by which the tests tell which item's recording was opened or
// noticed.
AudioImport made(const QString& name, const Outcome& o)
{
    SorvRecording r;
    r.id = QUuid::createUuid();
    r.name = name;
    return {r, o.trimmed, o.keptLabel};
}

// The pipeline's log lines, in order, as "event detail".
std::vector<std::string> events(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // A line holding "  import.done  2/2 trimmed=false" becomes "import.done 2/2
        // trimmed=false": what stands before the event is cut off, then the first double space is
        // made single. Lines of other events are skipped.
        const auto at = line.find("  import.");
        if (at == std::string::npos)
            continue;
        std::string rest = line.substr(at + 2);
        if (const auto gap = rest.find("  "); gap != std::string::npos)
            rest.replace(gap, 2, " ");
        out.push_back(rest);
    }
    return out;
}

} // namespace

TEST(ImportPipelineEndings, OpensNoticesOrReportsAsTheBatchTurnsOut)
{
    enum class Ends { opens, notice, nothing };
    // One batch and its expected end. `capture` applies to all its items, and `busy` is what the
    // app answers when asked whether the list is covered.
    struct Case {
        const char* what;
        std::vector<Outcome> items;
        bool openSingle;
        bool capture = false;
        bool busy = false;
        Ends ends;
        QString label; // "=" for the read sketch's display name
        QString kicker;
        QString error;
        std::vector<std::string> log; // in order
    };
    // `bad` sets only `read`; its other fields keep their defaults and are not used, since a
    // failed item answers with no import at all.
    const Outcome ok, bad{false}, trimmed{true, true, "5:00"};
    // The one row that opens has a single untrimmed read, openSingle set and the list not covered.
    // The trimmed, covered and "without openSingle" rows each lack one of these and end in a
    // notice instead. A lone failure gets the short error text, while a larger batch names its
    // first failure and counts the rest.
    const Case cases[] = {
        {"two read",
         {ok, ok},
         false,
         false,
         false,
         Ends::notice,
         "2 LOOPS",
         "IMPORTED",
         "",
         {"import.done 2/2 trimmed=false"}},
        {"one trimmed is never opened",
         {trimmed},
         true,
         false,
         false,
         Ends::notice,
         "=",
         "IMPORTED · FIRST 5:00",
         "",
         {"import.done 1/1 trimmed=true"}},
        {"one capture opens", {ok}, true, true, false, Ends::opens, "", "", "", {"import.done 1/1 trimmed=false"}},
        {"one read while the list is covered",
         {ok},
         true,
         false,
         true,
         Ends::notice,
         "=",
         "IMPORTED",
         "",
         {"import.done 1/1 trimmed=false"}},
        {"one read without openSingle",
         {ok},
         false,
         false,
         false,
         Ends::notice,
         "=",
         "IMPORTED",
         "",
         {"import.done 1/1 trimmed=false"}},
        {"one fails",
         {bad},
         true,
         false,
         false,
         Ends::nothing,
         "",
         "",
         "Couldn't import i0.",
         {"import.fail 1/1 [\"i0\"]"}},
        {"second to fourth fail",
         {ok, bad, bad, bad},
         false,
         false,
         false,
         Ends::notice,
         "=",
         "IMPORTED",
         "i1 (+2 more) couldn't be read — 1 of 4 imported.",
         {"import.fail 3/4 [\"i1\", \"i2\", \"i3\"]", "import.done 1/4 trimmed=false"}},
        {"one of two fails",
         {bad, ok},
         false,
         false,
         false,
         Ends::notice,
         "=",
         "IMPORTED",
         "i0 couldn't be read — 1 of 2 imported.",
         {"import.fail 1/2 [\"i0\"]", "import.done 1/2 trimmed=false"}},
        {"all three fail",
         {bad, bad, bad},
         false,
         false,
         false,
         Ends::nothing,
         "",
         "",
         "i0 (+2 more) couldn't be read — 0 of 3 imported.",
         {"import.fail 3/3 [\"i0\", \"i1\", \"i2\"]"}},
        {"the first trimmed names the kept length",
         {ok, {true, true, "4:59"}, trimmed},
         true,
         false,
         false,
         Ends::notice,
         "3 LOOPS",
         "IMPORTED · FIRST 4:59",
         "",
         {"import.done 3/3 trimmed=true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipelineRig rig;
        rig.busy = c.busy;
        // Left over on purpose: the start of a batch must clear it, which is checked right after
        // startImport.
        rig.error = "an old error";
        std::vector<ImportSource> sources;
        for (std::size_t i = 0; i < c.items.size(); ++i)
            sources.push_back(rig.heldSource(QString("i%1").arg(i), c.capture));
        testing::internal::CaptureStdout();
        rig.pipeline.startImport(sources, c.openSingle);
        EXPECT_EQ(rig.error, QString());
        EXPECT_EQ(rig.previewStops, 1);
        // The latest item that was read. A notice carries its id even when later items failed:
        // with {ok, bad, bad, bad} that is i0, with {bad, ok} it is i1.
        std::optional<AudioImport> last;
        // No event loop turns in here, so the next source must have been run within the done()
        // call of the item before.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            // Strictly one at a time: the next item starts only when this one answers.
            ASSERT_EQ(rig.held.size(), i + 1);
            ASSERT_TRUE(rig.pipeline.running());
            EXPECT_EQ(rig.pipeline.job()->index, int(i) + 1);
            EXPECT_EQ(rig.pipeline.job()->count, int(c.items.size()));
            // A capture reports no fraction, while a file has one from the start.
            EXPECT_EQ(rig.pipeline.job()->fraction.has_value(), !c.capture);
            std::optional<AudioImport> result;
            if (c.items[i].read)
                last = result = made(QString("i%1").arg(i), c.items[i]);
            rig.held[i].done(result);
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(rig.pipeline.running());
        EXPECT_EQ(rig.error, c.error);
        // The whole list is compared, so an extra import line fails the row as much as a missing
        // one.
        EXPECT_EQ(events(log), c.log);
        EXPECT_EQ(rig.rescans, c.capture ? 1 : 0);
        EXPECT_EQ(rig.opened.size(), c.ends == Ends::opens ? 1u : 0u);
        ASSERT_EQ(rig.notices.size(), c.ends == Ends::notice ? 1u : 0u);
        if (c.ends == Ends::opens) {
            EXPECT_EQ(rig.opened[0], last->recording.id);
        }
        if (c.ends == Ends::notice) {
            EXPECT_EQ(rig.notices[0].id, last->recording.id);
            // "=" stands for a batch with one sketch read, whose notice shows that sketch's name;
            // with more read, the label is their count.
            EXPECT_EQ(rig.notices[0].label, c.label == "=" ? last->recording.displayName() : c.label);
            EXPECT_EQ(rig.notices[0].kicker, c.kicker);
        }
        // The failure texts come before the done line.
        if (c.log.size() == 2) {
            EXPECT_LT(log.find("import.fail"), log.find("import.done"));
        }
    }
}

TEST(ImportPipelineEndings, TheErrorLineSaysWhichFormatsTheAppCantRead)
{
    const QString why = "M4A/AAC import is unavailable: Sorv's media module is missing.";
    // The unreadable text follows the failure text whether one item or a batch failed. The last
    // row has no failure, so the text must not show up on its own.
    const struct {
        std::vector<bool> read;
        QString error;
    } cases[] = {
        {{false}, "Couldn't import i0. " + why},
        {{true, false, true}, "i1 couldn't be read — 2 of 3 imported. " + why},
        {{true, true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        PipelineRig rig;
        rig.unreadable = why;
        std::vector<ImportSource> sources;
        for (std::size_t i = 0; i < c.read.size(); ++i)
            sources.push_back(rig.heldSource(QString("i%1").arg(i)));
        testing::internal::CaptureStdout();
        rig.pipeline.startImport(sources, false);
        for (std::size_t i = 0; i < c.read.size(); ++i)
            rig.held[i].done(c.read[i] ? std::optional(made(QString("i%1").arg(i), Outcome{})) : std::nullopt);
        // The log is captured only to keep it out of the test's output, so the result is dropped.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(rig.error, c.error);
    }
}

TEST(ImportPipelineRequests, ABatchWhileOneRunsAndAnEmptyBatchAreDropped)
{
    PipelineRig rig;
    // An empty batch is turned away before anything happens: not even a running preview is
    // stopped.
    rig.pipeline.startImport({}, false);
    EXPECT_FALSE(rig.pipeline.running());
    EXPECT_EQ(rig.previewStops, 0);

    rig.pipeline.startImport({rig.heldSource("a")}, false);
    // Set after the start, which clears the error. If the dropped batch below got as far as
    // clearing it too, this text would be gone.
    rig.error = "strip text";
    // A copy, so that the comparison below sees any change to the running job, its id included.
    const ImportJob before = *rig.pipeline.job();
    rig.pipeline.startImport({rig.heldSource("b"), rig.heldSource("c")}, true);
    EXPECT_EQ(*rig.pipeline.job(), before);
    EXPECT_EQ(rig.error, "strip text");
    // Still the source of "a" alone: neither "b" nor "c" was run or queued in its place.
    EXPECT_EQ(rig.held.size(), 1u);
    EXPECT_EQ(rig.previewStops, 1);
}

TEST(ImportPipelineProgress, OnlyRisesAndIgnoresEndedItems)
{
    PipelineRig rig;
    QSignalSpy changed(&rig.pipeline, &ImportPipeline::jobChanged);
    rig.pipeline.startImport({rig.heldSource("a"), rig.heldSource("b")}, false);
    // Each item gets a job id of its own, and a report that carries an ended item's id is ignored.
    const QUuid first = rig.pipeline.job()->id;
    rig.held[0].progress(0.8);
    rig.held[0].progress(0.6); // reordered report
    EXPECT_EQ(rig.pipeline.job()->fraction, 0.8);
    EXPECT_EQ(rig.pipeline.fractionValue().toDouble(), 0.8);
    rig.held[0].done(made("a", {}));
    ASSERT_NE(rig.pipeline.job()->id, first);
    // Rising only holds within one item: the second starts again from 0 although the first had
    // reached 0.8.
    EXPECT_EQ(rig.pipeline.job()->fraction, 0.0);
    rig.held[0].progress(1.0); // late report of the ended item
    // The same late report given straight to the pipeline under the old id, without the source's
    // callback in between.
    rig.pipeline.importProgress(first, 0.9);
    EXPECT_EQ(rig.pipeline.job()->fraction, 0.0);
    EXPECT_EQ(rig.pipeline.jobLabel(), "IMPORTING 2 / 2 · b");
    // A second answer from the same item moves nothing on.
    rig.held[0].done(made("a", {}));
    // Had the repeated answer counted, it would have ended item 2 of 2 and with it the batch.
    EXPECT_TRUE(rig.pipeline.running());
    rig.held[1].done(std::nullopt);
    EXPECT_FALSE(rig.pipeline.running());
    // No job is left by now, and a late report must not bring one back.
    rig.held[1].progress(0.5);
    EXPECT_FALSE(rig.pipeline.running());
    // Only a lower bound: the test does not fix how many signals a batch gives.
    EXPECT_GT(changed.count(), 3);
}

TEST(ImportPipelineTexts, LabelsAndTheFailDetailEscapeQuotes)
{
    // The "1 / 1" counter is left out for a single item and appears once the batch has more.
    EXPECT_EQ(importJobLabel({{}, "k", "take.wav", 1, 1, 0.0}), "IMPORTING · take.wav");
    EXPECT_EQ(importJobLabel({{}, "k", "b.wav", 2, 3, 0.0}), "IMPORTING 2 / 3 · b.wav");
    // Two names out of a total of 5 give "2/5". Without the C++ escapes the list reads ["a
    // \"b\".wav", "c\\d"], so a quote or backslash in a file name can't be taken for the end of an
    // entry.
    EXPECT_EQ(importFailDetail({"a \"b\".wav", "c\\d"}, 5), "2/5 [\"a \\\"b\\\".wav\", \"c\\\\d\"]");
    // The numbers are the items read and the batch's total. The total picks the wording: 1 gives
    // the short form, 3 the one with counts.
    EXPECT_EQ(importErrorText({"x.mp3"}, 0, 1), "Couldn't import x.mp3.");
    EXPECT_EQ(importErrorText({"x.mp3", "y"}, 1, 3), "x.mp3 (+1 more) couldn't be read — 1 of 3 imported.");
}

TEST(ImportPipelineSources, KeysAndNamesEachRowComparesWith)
{
    LibraryRig rig;
    // The sources are only built and not run, so the path needs no real file. The key is the whole
    // path, while the name keeps the extension and its case.
    const ImportSource file = fileImportSource(*rig.store, "/music/Take 1.WAV");
    EXPECT_EQ(file.key, "/music/Take 1.WAV");
    EXPECT_EQ(file.name, "Take 1.WAV");
    EXPECT_FALSE(file.capture);
    SuiteEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = "Night bus";
    // Both sources of an entry share its key, so either one matches the same row; the names
    // checked below tell them apart.
    for (const ImportSource& s : {familyEntrySource(*rig.store, entry), familyCopySource(*rig.store, entry)}) {
        EXPECT_EQ(s.key, uuidText(entry.id)); // upper-case, as the family rows compare it
        EXPECT_FALSE(s.capture);
    }
    EXPECT_EQ(familyEntrySource(*rig.store, entry).name, "Night bus");
    EXPECT_EQ(familyCopySource(*rig.store, entry).name, "Night bus (copy)");
}
