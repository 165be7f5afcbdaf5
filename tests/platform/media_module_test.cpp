// The media module loaded from its file, as the app loads it, and the errors of one that can't be.
#include "platform/media/media_module.h"
#include "store/audio_files/audio_file.h"
#include "store/audio_files/ffmpeg_audio_file.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"
#include "video/video_stream_encoder.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(MediaModule, TheBuiltModuleLoadsFromItsFileAndDecodes)
{
    const MediaModule module(QStringLiteral(SORV_MEDIA_MODULE_FILE));
    QString error;
    auto* open = module.entry<OpenFfmpegAudioFileEntry>(kOpenFfmpegAudioFileEntry, &error);
    ASSERT_NE(open, nullptr) << error.toStdString();
    auto file = open(test::fixturePath(QStringLiteral("social/idea.m4a")));
    ASSERT_TRUE(file) << file.error().describe();
    EXPECT_GT(file.value()->length(), 0);
    EXPECT_GT(file.value()->sampleRate(), 0.0);

    auto* available = module.entry<VideoStreamEncoderAvailableEntry>(kVideoStreamEncoderAvailableEntry, &error);
    ASSERT_NE(available, nullptr) << error.toStdString();
    EXPECT_TRUE(available());
}

// FFmpeg's own lines reach the event log whole and marked as FFmpeg's, not standard error beside it.
TEST(MediaModule, FFmpegsOwnLinesAreMarkedInTheEventLog)
{
    test::TempDir dir;
    // An M4A cut off before its index: FFmpeg says "moov atom not found".
    const QByteArray whole = test::readFile(test::fixturePath(QStringLiteral("social/idea.m4a")));
    ASSERT_TRUE(test::writeFile(dir.file(QStringLiteral("cut.m4a")), whole.left(1000)));
    const MediaModule module(QStringLiteral(SORV_MEDIA_MODULE_FILE));
    auto* open = module.entry<OpenFfmpegAudioFileEntry>(kOpenFfmpegAudioFileEntry);
    ASSERT_NE(open, nullptr);
    test::CapturedOutput output;
    EXPECT_FALSE(open(dir.file(QStringLiteral("cut.m4a"))));
    const test::CapturedOutput::Text said = output.release();
    EXPECT_NE(said.out.find("ffmpeg.said  [mov,mp4,m4a,3gp,3g2,mj2 @ 0x"), std::string::npos) << said.out;
    EXPECT_NE(said.out.find("] moov atom not found\n"), std::string::npos) << said.out;
    EXPECT_EQ(said.err.find("moov atom"), std::string::npos) << said.err;
}

TEST(MediaModule, AModuleThatCantBeUsedSaysWhyAndOnlyThatEntryFails)
{
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file(QStringLiteral("broken.so")), "not a shared object"));
    const struct {
        QString path;
        const char* entry;
        const char* says;
        bool loads; // the module loaded, only the entry is missing
        bool missing;
    } cases[] = {
        {dir.file(QStringLiteral("libsorv-media.so")), kOpenFfmpegAudioFileEntry, "No such file", false, true},
        {dir.file(QStringLiteral("broken.so")), kOpenFfmpegAudioFileEntry, "broken.so", false, false},
        {QStringLiteral(SORV_MEDIA_MODULE_FILE), "sorv_media_no_such_entry", "has no entry sorv_media_no_such_entry",
         true, false},
        // Never looked up from the working folder, whatever it holds.
        {QStringLiteral("libsorv-media.so"), kOpenFfmpegAudioFileEntry, "is not absolute", false, false},
        {QStringLiteral("./libsorv-media.so"), kOpenFfmpegAudioFileEntry, "is not absolute", false, false},
        {QString(), kOpenFfmpegAudioFileEntry, "is not absolute", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const MediaModule module(c.path);
        EXPECT_FALSE(module.loadFailure());
        QString error;
        testing::internal::CaptureStdout();
        EXPECT_EQ(module.entry<OpenFfmpegAudioFileEntry>(c.entry, &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        // Asked again, it fails the same way (the file is tried once, and said once).
        QString again;
        EXPECT_EQ(module.entry<OpenFfmpegAudioFileEntry>(c.entry, &again), nullptr);
        EXPECT_EQ(again, error);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStdout());
        const auto failure = module.loadFailure();
        if (c.loads) {
            EXPECT_FALSE(failure);
            EXPECT_FALSE(log.contains("media.module.fail")) << log.toStdString();
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, error);
        EXPECT_EQ(failure->missing, c.missing);
        EXPECT_EQ(log.count("media.module.fail"), 1) << log.toStdString();
        EXPECT_TRUE(
            log.contains("media.module.fail  path=" + (c.path.isEmpty() ? "(none)" : c.path) + " reason=" + error))
            << log.toStdString();
    }
}

TEST(MediaModule, TheProcessUsesTheModuleItLinks)
{
    // A test links the module, as a program that wants it at start may; the app doesn't and loads
    // it from beside itself. A file libsndfile doesn't read reaches FFmpeg through it either way.
    auto file = AudioFile::open(test::fixturePath(QStringLiteral("social/idea.m4a")));
    ASSERT_TRUE(file) << file.error().describe();
    EXPECT_GT(file.value()->length(), 0);
}

} // namespace
} // namespace sorv
