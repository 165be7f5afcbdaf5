// The media module loaded from its file, as the app loads it, and the errors of one that can't be.
#include "platform/media_module.h"
#include "store/audio_file.h"
#include "store/ffmpeg_audio_file.h"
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

TEST(MediaModule, AModuleThatCantBeUsedSaysWhyAndOnlyThatEntryFails)
{
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file(QStringLiteral("broken.so")), "not a shared object"));
    const struct {
        QString path;
        const char* entry;
        const char* says;
    } cases[] = {
        {dir.file(QStringLiteral("libsorv-media.so")), kOpenFfmpegAudioFileEntry, "No such file"},
        {dir.file(QStringLiteral("broken.so")), kOpenFfmpegAudioFileEntry, "broken.so"},
        {QStringLiteral(SORV_MEDIA_MODULE_FILE), "sorv_media_no_such_entry", "has no entry sorv_media_no_such_entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const MediaModule module(c.path);
        QString error;
        EXPECT_EQ(module.entry<OpenFfmpegAudioFileEntry>(c.entry, &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        // Asked again, it fails the same way (the file is tried once).
        QString again;
        EXPECT_EQ(module.entry<OpenFfmpegAudioFileEntry>(c.entry, &again), nullptr);
        EXPECT_EQ(again, error);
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
