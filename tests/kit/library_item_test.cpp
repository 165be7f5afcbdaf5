// The library item's coding: the optional seal, the required keys, unknown keys.

#include "kit/library_item.h"
#include "kit/qx_audio_importer.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Encodes a library item to JSON and decodes it back, then damages the JSON to see what decoding
// refuses. The tests start from this filled-in item, whose fractional seconds, milliseconds and
// floats would expose any loss of precision. A last test drives the audio importer's callback.
QXLibraryItem sample()
{
    QXLibraryItem item;
    item.id = QUuid::createUuid();
    item.title = "Morning riff";
    item.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc());
    item.durationSec = 12.5;
    item.sampleRate = 48000;
    item.waveform = {0.1f, 0.5f, 1.0f};
    item.sections = {0, 4.25};
    item.wavName = "riff.wav";
    return item;
}

TEST(LibraryItem, RoundTripsWithAndWithoutSeal)
{
    QXLibraryItem item = sample();
    // An unset seal leaves its key out altogether, and decoding must accept that.
    EXPECT_FALSE(item.encode().contains("seal"));
    EXPECT_EQ(QXLibraryItem::decode(item.encode()), item);
    item.seal = "abc";
    EXPECT_EQ(QXLibraryItem::decode(item.encode()), item);
}

TEST(LibraryItem, RequiredKeysAndWrongKinds)
{
    for (const char* key :
         {"id", "title", "createdAt", "durationSec", "sampleRate", "waveform", "sections", "wavName"}) {
        // A fresh object on each pass, so exactly one key is missing.
        QJsonObject o = sample().encode();
        o.remove(key);
        EXPECT_FALSE(QXLibraryItem::decode(o)) << key;
    }
    QJsonObject o = sample().encode();
    // One element of the wrong kind rejects the whole item rather than being skipped.
    o.insert("waveform", QJsonArray{1, "x"});
    EXPECT_FALSE(QXLibraryItem::decode(o));
    o = sample().encode();
    o.insert("somethingNew", 3);
    const auto decoded = QXLibraryItem::decode(o);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title, "Morning riff");
}

TEST(AudioImporter, HandsOnTheFirstPick)
{
    QXAudioImporter importer;
    QList<QUrl> picks;
    importer.onPick = [&](const QUrl& url) { picks.append(url); };
    // Neither an empty pick nor a cancel may reach onPick.
    importer.picked({});
    importer.cancelled();
    importer.picked({QUrl::fromLocalFile("/a.wav"), QUrl::fromLocalFile("/b.wav")});
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].fileName(), "a.wav");
}

} // namespace
