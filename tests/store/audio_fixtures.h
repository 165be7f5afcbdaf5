#pragma once

// Small real audio files for the mixer tests, written with libsndfile or made by sox and
// ffmpeg, and the signal measures the tests compare.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sorv::test {

// Writes `frames` frames of `channels` channels; sample(frame, channel) gives each value.
// `format` is a libsndfile format (container | subtype). Returns false on failure.
bool writeSound(const QString& path, int format, int channels, int rate, long long frames,
                const std::function<float(long long frame, int channel)>& sample);

// A mono 16-bit 48 kHz WAV of a soft tone, `seconds` long: an audio file to list and import.
bool writeToneWav(const QString& path, double seconds = 1.0);
// A stereo 16-bit CAF of a 440 Hz tone written the way the capture plug-in hands one over: a
// hidden part file in `folder`, then the rename to `name`.
bool writeCaptureFile(const QString& folder, const QString& name, double seconds, int rate = 48000);

// Runs a command line tool (sox, ffmpeg) and waits; true when it exited with 0.
bool runTool(const QString& program, const QStringList& arguments);

double rms(const std::vector<float>& samples);
float peak(const std::vector<float>& samples);
// Pearson correlation of the overlapping part of a and b.
double correlation(const std::vector<float>& a, const std::vector<float>& b);
// A sine of `frequency` Hz and `amplitude` at `rate`, `count` samples, starting at phase 0.
std::vector<float> sine(double frequency, double amplitude, double rate, long long count);
// The share of the signal's energy that sits at `frequency` (Goertzel over the whole list).
double energyShareAt(const std::vector<float>& samples, double frequency, double rate);
// energyShareAt over consecutive windows of `window` samples, the median of them. Audio that went
// through a JACK server on a loaded machine may skip a period now and then; a jump in phase
// spoils a share taken over the whole list, but only the window it falls in here.
double medianWindowShareAt(const std::vector<float>& samples, double frequency, double rate, std::size_t window = 2048);

} // namespace sorv::test
