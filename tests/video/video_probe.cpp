/*
 * Questions about a video file are answered by running ffprobe or ffmpeg as child processes and
 * reading their standard output, except for the fragment count, which walks the file's own boxes.
 * Stream fields come back as text and are converted to numbers, while pictures and sound are
 * decoded to raw bytes or checksums. The two tone functions work on decoded samples alone, the
 * coverage one cutting them into windows and asking the other about each. No state is kept between
 * calls, so each question starts its tools afresh.
 */
#include "video_probe.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sorv::test {

namespace {
// Waits up to two minutes and returns standard output only, so messages on standard error never
// mix with the data. Failure isn't reported apart: a program that can't start yields an empty
// array.
QByteArray run(const QStringList& arguments, const QString& program = "ffprobe")
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

// The csv writer with p=0 leaves out the section name, so the output is the bare value. A stream
// the file lacks gives an empty string, which toInt later turns into 0.
QString entry(const QString& path, const char* stream, const char* field)
{
    return QString::fromUtf8(run({"-v", "error", "-select_streams", stream, "-show_entries",
                                  QStringLiteral("stream=%1").arg(field), "-of", "csv=p=0", path}))
        .trimmed();
}
} // namespace

int wholeFragments(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    int whole = 0;
    bool afterMoof = false;
    // A box header is at least 8 bytes, a 4-byte big-endian size and a 4-byte type, so fewer bytes
    // left can't start another box.
    for (qint64 at = 0; at + 8 <= size;) {
        if (!file.seek(at))
            break;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            break;
        quint64 length = qFromBigEndian<quint32>(head.constData());
        if (length == 1 && head.size() == 16) // a 64-bit size follows the type
            length = qFromBigEndian<quint64>(head.constData() + 8);
        // A size of 0 (up to the end of the file) is a box still being written.
        if (length < 8 || length > quint64(size - at))
            break;
        // The type follows the 32-bit size even when a 64-bit size is used. An mdat counts only
        // after a moof, and clearing the flag keeps a second mdat from counting the same moof
        // twice.
        const QByteArray type = head.mid(4, 4);
        if (type == "moof")
            afterMoof = true;
        else if (type == "mdat" && afterMoof) {
            ++whole;
            afterMoof = false;
        }
        // The size includes the header, so this lands on the next box. The checks above keep it
        // between 8 and the bytes left: the loop advances each time and never passes the end.
        at += qint64(length);
    }
    return whole;
}

bool makeFragmentedRecording(const QString& path)
{
    QProcess p;
    // Both lavfi sources are endless, so -t 2 is what ends the run. With -g 30 at 30 pictures a
    // second a key frame comes at least every second, and frag_keyframe starts a fragment at each;
    // empty_moov leaves the samples to the fragments.
    p.start("ffmpeg",
            {"-v",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "testsrc=size=320x200:rate=30",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=48000",
             "-t",
             "2",
             "-c:v",
             "libx264",
             "-g",
             "30",
             "-c:a",
             "aac",
             "-movflags",
             "frag_keyframe+empty_moov+default_base_moof",
             "-f",
             "mp4",
             path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

VideoProbe probeVideo(const QString& path)
{
    VideoProbe p;
    p.videoCodec = entry(path, "v:0", "codec_name");
    p.audioCodec = entry(path, "a:0", "codec_name");
    p.width = entry(path, "v:0", "width").toInt();
    p.sampleRate = entry(path, "a:0", "sample_rate").toInt();
    p.height = entry(path, "v:0", "height").toInt();
    // The rate is a fraction such as 30000/1001, giving about 29.97. A rate of 0/0 fails the test
    // and leaves frameRate at 0.
    const QStringList rate = entry(path, "v:0", "avg_frame_rate").split('/');
    if (rate.size() == 2 && rate[1].toDouble() > 0)
        p.frameRate = rate[0].toDouble() / rate[1].toDouble();
    p.duration = QString::fromUtf8(run({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}))
                     .trimmed()
                     .toDouble();
    // One checksum per decoded picture, each as it is in the file: without passthrough FFmpeg
    // would fit a recording's uneven times to a steady rate, dropping a picture that lands in the
    // same slot as the one before.
    const QList<QByteArray> lines =
        run({"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "framemd5", "-"}, "ffmpeg")
            .split('\n');
    QSet<QByteArray> distinct;
    double timeBase = 0;
    qint64 first = 0, end = 0;
    for (const QByteArray& line : lines) {
        if (line.startsWith("#tb 0:")) {
            const QList<QByteArray> ratio = line.mid(6).trimmed().split('/');
            if (ratio.size() == 2 && ratio[1].toDouble() > 0)
                timeBase = ratio[0].toDouble() / ratio[1].toDouble();
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // stream, dts, pts, duration, size, checksum
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 6)
            continue;
        const qint64 pts = fields[2].trimmed().toLongLong();
        // The first picture sets the start, since a file needn't begin at 0; after that the
        // minimum and maximum hold whatever the order of the lines.
        first = p.pictures == 0 ? pts : std::min(first, pts);
        end = std::max(end, pts + fields[3].trimmed().toLongLong());
        ++p.pictures;
        distinct.insert(fields.last().trimmed());
    }
    // With a time base of 1/15360, 60 pictures of 512 ticks from 0 end at 59 × 512 + 512 = 30720,
    // which is 2 s.
    p.pictureSeconds = double(end - first) * timeBase;
    p.distinctPictures = int(distinct.size());
    return p;
}

QByteArray firstPictureRgb(const QString& path)
{
    return run({"-v", "error", "-i", path, "-map", "0:v:0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
               "ffmpeg");
}

std::vector<float> decodeSound(const QString& path, int channels)
{
    const QByteArray raw = run({"-v", "error", "-i", path, "-map", "0:a:0", "-ac", QString::number(channels), "-ar",
                                "48000", "-f", "f32le", "-"},
                               "ffmpeg");
    // The division drops a trailing partial sample, and the copy below takes just the bytes that
    // fill whole floats.
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

double toneShare(const std::vector<float>& samples, double hz, double rate)
{
    if (samples.empty())
        return 0;
    // Correlating with both cosine and sine makes the result independent of the tone's phase. A
    // sine of amplitude 0.4 gives 0.4 below, its RMS is 0.283, and 0.283 × √2 is 0.4 again, so the
    // share is 1.
    double re = 0, im = 0, energy = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        energy += double(samples[i]) * samples[i];
    }
    const double n = double(samples.size());
    const double amplitude = 2 * std::hypot(re, im) / n;
    const double rms = std::sqrt(energy / n);
    return rms > 1e-6 ? amplitude / (rms * std::numbers::sqrt2) : 0.0;
}

ToneCoverage toneCoverage(const std::vector<float>& samples, double hz, double rate)
{
    const auto window = std::size_t(0.05 * rate);
    const auto margin = std::size_t(0.2 * rate);
    std::vector<std::vector<float>> windows;
    std::vector<double> levels;
    double loudest = 0;
    // Adding the margin on the left, not subtracting it from the unsigned size, keeps short input
    // from wrapping round. At 48 kHz a window is 2400 samples and a margin 9600, so fewer than
    // 21600 samples give no window.
    for (std::size_t at = margin; at + window + margin <= samples.size(); at += window) {
        windows.emplace_back(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + window));
        double energy = 0;
        for (float v : windows.back())
            energy += double(v) * v;
        levels.push_back(std::sqrt(energy / double(window)));
        loudest = std::max(loudest, levels.back());
    }
    // A second pass is needed because both thresholds depend on the loudest window, known only
    // once all are measured.
    int sounding = 0, judged = 0, tonal = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (loudest <= 1e-6 || levels[i] < loudest / 4)
            continue;
        ++sounding;
        // A window at the edge of a gap holds part of the tone and part of the silence: only the
        // ones at about the tone's full level are judged.
        if (levels[i] < 0.7 * loudest)
            continue;
        ++judged;
        if (toneShare(windows[i], hz, rate) > 0.5)
            ++tonal;
    }
    ToneCoverage c;
    c.sounding = windows.empty() ? 0.0 : double(sounding) / double(windows.size());
    c.tonal = judged ? double(tonal) / judged : 0.0;
    return c;
}

} // namespace sorv::test
