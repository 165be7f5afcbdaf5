// Capture files and the hand-off folder: names, CAF content, the no-replace rename, and the
// folder rule the plug-in shares with the app (checked against the app's own code).
#include "capture_export.h"
#include "capture_folders.h"

#include "platform/base/folders.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace sorv::capture {
namespace {

namespace fs = std::filesystem;

// Sorted because a directory is listed in no particular order.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the whole file as interleaved samples. The result is empty if the file can't be opened,
// and also if it holds no frames, so callers check the info fields as well.
std::vector<float> readCaf(const std::string& path, SF_INFO* info)
{
    *info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
    if (!file)
        return {};
    std::vector<float> samples(size_t(info->frames) * size_t(info->channels));
    sf_readf_float(file, samples.data(), info->frames);
    sf_close(file);
    return samples;
}

// Sets a variable for the length of a scope, or removes it when the value is null, and puts back
// what was there before. The C library keeps its own parsed copy of TZ, hence the tzset() after
// each change.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }
    ~ScopedEnv()
    {
        if (hadOld_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(CaptureFileName, LocalTimeWithMillisecondsInTheDevicesTimeZone)
{
    // 2026-03-14 21:07:45.125 UTC
    const auto moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(1773522465125LL));
    struct Case {
        const char* tz;
        const char* name;
    };
    // POSIX zone strings count hours west of Greenwich as positive. EST5 is therefore five hours
    // behind, 21.07 becoming 16.07, and JST-9 is nine ahead, which passes midnight into 03-15.
    for (const Case& c :
         {Case{"UTC0", "Capture 2026-03-14 21.07.45.125.caf"}, Case{"EST5", "Capture 2026-03-14 16.07.45.125.caf"},
          Case{"JST-9", "Capture 2026-03-15 06.07.45.125.caf"}}) {
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(captureFileName(moment), c.name) << c.tz;
    }
}

TEST(CaptureFile, WritesInterleavedFloatCafOfExactlyTheFrames)
{
    test::TempDir dir;
    std::vector<float> tape(20'000 * 2);
    // The values run from -488/977 to 488/977 and repeat after 977 samples. That length is odd, so
    // the left and right samples of a frame differ, and a swapped or shifted channel shows.
    for (size_t i = 0; i < tape.size(); ++i)
        tape[i] = float(int(i % 977) - 488) / 977.0f;
    // No frames, a single one, a power of two, and the full tape, which is no multiple of 8192
    // (two such blocks leave 3616 frames).
    for (const int64_t frames : {int64_t(0), int64_t(1), int64_t(8192), int64_t(20'000)}) {
        const std::string path = dir.str() + "/f" + std::to_string(frames) + ".caf.partial";
        ASSERT_TRUE(writeCAF(path, 44100, frames, tape.data())) << frames;
        SF_INFO info;
        const std::vector<float> samples = readCaf(path, &info);
        EXPECT_EQ(info.format, SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.frames, frames);
        // Only as many samples as were read are compared, so this relies on the frame count
        // checked just before. Float data must come back exactly.
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), tape.begin())) << frames;
        // The description chunk's format flags: float (1), little-endian (2).
        std::ifstream file(path, std::ios::binary);
        // The file header takes 8 bytes, and the first chunk's type follows at 8. After its size,
        // the sample rate and the format name, the flags sit in bytes 32 to 35, big-endian.
        std::string head(36, '\0');
        file.read(head.data(), 36);
        EXPECT_EQ(head.substr(8, 4), "desc");
        // 1 and 2 together give 3. The length is passed because the literal begins with zero
        // bytes, which would otherwise end the string at once.
        EXPECT_EQ(head.substr(32, 4), std::string("\0\0\0\3", 4)) << "little-endian floats";
    }
    // The loop already wrote f1.caf.partial in its pass with one frame.
    EXPECT_FALSE(writeCAF(dir.str() + "/f1.caf.partial", 44100, 1, tape.data())) << "an existing file is not reused";
}

TEST(CaptureExport, TwoSendsGiveTwoFilesAndAnExistingNameIsNeverReplaced)
{
    test::TempDir dir;
    // Neither folder level exists yet, so the first export has to create both.
    const std::string folder = dir.str() + "/group/sorv-captures";
    std::vector<float> tape{0.5f, -0.5f, 0.25f, -0.25f};
    const auto first = std::chrono::system_clock::now();
    const ExportResult a = exportCapture(folder, tape.data(), 48000, 2, first);
    // Seven milliseconds later is enough for another name, since names carry milliseconds.
    const ExportResult b = exportCapture(folder, tape.data(), 48000, 2, first + std::chrono::milliseconds(7));
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_NE(a.path, b.path);
    SF_INFO info;
    EXPECT_EQ(readCaf(a.path, &info), tape);
    EXPECT_EQ(readCaf(b.path, &info), tape);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The temporary vector lives until the whole statement ends, so its data stays valid during
    // the call.
    const ExportResult again = exportCapture(folder, std::vector<float>{1, 1}.data(), 48000, 1, first);
    ASSERT_TRUE(again.ok) << "a name taken moves the capture to a numbered name";
    // stem() cuts only the last extension, so the dots within the time stay and " 2" lands right
    // before ".caf".
    EXPECT_EQ(fs::path(again.path).filename(), fs::path(captureFileName(first)).stem().string() + " 2.caf");
    EXPECT_EQ(readCaf(a.path, &info), tape) << "the capture already there is untouched";
    EXPECT_EQ(readCaf(again.path, &info), (std::vector<float>{1, 1}));
    EXPECT_EQ(namesIn(folder).size(), 3u) << "and no .partial is left behind";
}

TEST(CaptureExport, SendsInTheSameMillisecondAllLandUnderDistinctNames)
{
    test::TempDir dir;
    const std::string folder = dir.str() + "/sorv-captures";
    const auto moment = std::chrono::system_clock::now();
    const std::string name = captureFileName(moment);
    const std::string stem = fs::path(name).stem().string();
    // A temporary file left by a send that failed earlier holds its name too.
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // senders start.
    std::ofstream(folder + "/" + name + ".partial") << "stale";

    constexpr int kSenders = 6;
    std::vector<std::vector<float>> tapes;
    // Each sender has one constant level, from 0.125 to 0.75. Eighths are exact in a float, so a
    // file mixed from two senders can't compare equal to either tape.
    for (int i = 0; i < kSenders; ++i)
        tapes.push_back(std::vector<float>(4000 * 2, float(i + 1) / 8.0f));
    // Sized before the threads start: each writes only its own element, and the vector never moves
    // under them.
    std::vector<ExportResult> results(kSenders);
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.emplace_back([&, i] { results[i] = exportCapture(folder, tapes[i].data(), 48000, 4000, moment); });
    for (std::thread& sender : senders)
        sender.join();

    std::set<std::string> finalNames;
    for (int i = 0; i < kSenders; ++i) {
        ASSERT_TRUE(results[i].ok) << i;
        finalNames.insert(fs::path(results[i].path).filename().string());
        SF_INFO info;
        EXPECT_EQ(readCaf(results[i].path, &info), tapes[i]) << "each capture holds its own sender's audio";
    }
    // The stale file holds the plain name, so the six senders share the numbers 2 to 7, in
    // whatever order they get there.
    std::set<std::string> expected;
    for (int n = 2; n <= kSenders + 1; ++n)
        expected.insert(stem + " " + std::to_string(n) + ".caf");
    EXPECT_EQ(finalNames, expected) << "the stale temporary file keeps its number";
    EXPECT_EQ(namesIn(folder).size(), size_t(kSenders + 1)) << "only the stale temporary file besides the captures";
}

TEST(CaptureFolders, ThePluginAndTheAppAgreeOnTheFolder)
{
    test::TempDir dir;
    const std::string root = dir.str();
    using Value = std::optional<std::string>; // unset when empty
    // An unset variable and one set to an empty string are separate cases here: nullopt removes
    // the variable, "" sets it to nothing.
    struct Case {
        Value overrideDir; // SORV_CAPTURE_GROUP_DIR
        Value dataHome; // XDG_DATA_HOME
        std::string expected;
    };
    // An absolute override wins. A relative or empty path counts as unset in either variable, so
    // the choice falls through to XDG_DATA_HOME and then to .local/share under HOME. Paths come
    // out normalised: "/group//x/.." becomes "/group", and a trailing slash is dropped.
    const std::vector<Case> cases{
        {{}, {}, root + "/home/.local/share/sorv-capture"},
        {{}, "relative/data", root + "/home/.local/share/sorv-capture"},
        {{}, root + "/xdg", root + "/xdg/sorv-capture"},
        {"relative/group", root + "/xdg2/", root + "/xdg2/sorv-capture"},
        {root + "/group//x/..", {}, root + "/group"},
        {"", "", root + "/home/.local/share/sorv-capture"},
    };
    ScopedEnv home("HOME", (root + "/home").c_str());
    for (const Case& c : cases) {
        ScopedEnv group("SORV_CAPTURE_GROUP_DIR", c.overrideDir ? c.overrideDir->c_str() : nullptr);
        ScopedEnv data("XDG_DATA_HOME", c.dataHome ? c.dataHome->c_str() : nullptr);
        const std::string ours = captureGroupContainer();
        EXPECT_EQ(ours, c.expected);
        // The app's code runs under the same environment, so a rule changed on one side only fails
        // here.
        EXPECT_EQ(ours, Folders::groupContainer(AppGroup::capture).toStdString());
        EXPECT_EQ(capturesFolder(), ours + "/sorv-captures");
        struct stat st {};
        ASSERT_EQ(::stat(ours.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << ours;
    }
}

TEST(CaptureFolders, NoContainerWhenItCannotBeCreated)
{
    test::TempDir dir;
    const std::string blocker = dir.str() + "/file";
    std::ofstream(blocker) << "x";
    // The parent is a regular file, so creating a folder below it fails for every user, root
    // included. A folder without write permission would not stop root.
    ScopedEnv group("SORV_CAPTURE_GROUP_DIR", (blocker + "/group").c_str());
    EXPECT_EQ(captureGroupContainer(), "");
    EXPECT_EQ(capturesFolder(), "");
    EXPECT_TRUE(Folders::groupContainer(AppGroup::capture).isEmpty());
}

} // namespace
} // namespace sorv::capture
