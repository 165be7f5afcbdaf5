#pragma once

// What FFmpeg's own tools say about a video file, for the screen video's tests.

#include <QByteArray>
#include <QString>

#include <vector>

namespace sorv::test {

struct VideoProbe {
    QString videoCodec; // "h264"
    QString audioCodec; // "aac"
    int width = 0;
    int height = 0;
    double duration = 0; // seconds, the container's
    double frameRate = 0; // the video's average
    int sampleRate = 0;
    int pictures = 0; // as stored, each at its own time
    double pictureSeconds = 0; // from the first picture's start to the last one's end
    int distinctPictures = 0; // by content
};

VideoProbe probeVideo(const QString& path);

// The fragments (a moof box and the mdat after it) of a fragmented MP4 that lie wholly on disk, by
// its top-level boxes: a recording still being written is whole up to the last of them.
int wholeFragments(const QString& path);

// Makes a fragmented MP4 like the recorder's with FFmpeg's own tool: 2 s of a moving test picture
// (320 × 200, 30 a second, a key frame every second) and a 440 Hz tone. False when it failed.
bool makeFragmentedRecording(const QString& path);

// The file's first picture as rows of 8-bit RGB triples (width × height × 3 bytes).
QByteArray firstPictureRgb(const QString& path);

// The file's sound at 48 kHz, mixed to mono, or with `channels` 2 as interleaved stereo unmixed.
std::vector<float> decodeSound(const QString& path, int channels = 1);

// How much of the signal is a sine at `hz`: the amplitude of that frequency over the RMS·√2 of
// the whole (1 for a pure tone, near 0 for silence or another pitch).
double toneShare(const std::vector<float>& samples, double hz, double rate = 48000);

// How the tone at `hz` covers the sound, in 50 ms windows (the first and last 0.2 s left out).
// A player held back by a busy machine leaves gaps of silence (the encoder keeps the sound in step
// with the pictures), so the pitch is judged where there is sound and the gaps are counted apart.
struct ToneCoverage {
    // The share of windows with sound: at least a quarter of the loudest window's level.
    double sounding = 0;
    // The share of those at about the loudest one's level (not at the edge of a gap) in which
    // toneShare is above 0.5: near 1 when the sound is the tone throughout, even across a gap
    // that shifted its phase.
    double tonal = 0;
};
ToneCoverage toneCoverage(const std::vector<float>& samples, double hz, double rate = 48000);

} // namespace sorv::test
