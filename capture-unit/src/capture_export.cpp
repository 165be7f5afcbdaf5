#include "capture_export.h"

#include "capture_folders.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace sorv::capture {

namespace {

constexpr int64_t kChunkFrames = 8192;

// Moves `from` to `to` only when nothing is at `to`. Filesystems without RENAME_NOREPLACE get
// the same guarantee from link(), which never replaces either.
bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool writeFrames(SNDFILE* file, int64_t frames, const float* tape)
{
    for (int64_t offset = 0; offset < frames; offset += kChunkFrames) {
        const int64_t chunk = std::min(kChunkFrames, frames - offset);
        if (sf_writef_float(file, tape + offset * 2, chunk) != chunk)
            return false;
    }
    return true;
}

} // namespace

std::string captureFileName(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const int millis = int(duration_cast<milliseconds>(sinceEpoch - wholeSeconds).count());
    const std::time_t seconds = std::time_t(wholeSeconds.count());
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char name[96];
    std::snprintf(name, sizeof name, "Capture %04d-%02d-%02d %02d.%02d.%02d.%03d.caf", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return name;
}

bool writeCAF(const std::string& path, double sampleRate, int64_t frames, const float* tape)
{
    if (!(sampleRate >= 1.0 && sampleRate <= 2147483647.0) || frames < 0 || (frames > 0 && !tape))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 2;
    // The temporary name ends in ".partial", so the container is chosen here, not from the name.
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    bool ok = false;
    if (SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE)) {
        ok = writeFrames(file, frames, tape);
        ok = sf_close(file) == 0 && ok;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

ExportResult exportCapture(const std::string& folder, const float* tape, double sampleRate, int64_t frames,
                           std::chrono::system_clock::time_point when)
{
    ensurePrivateFolder(folder); // a failure shows as the write failing below
    const std::string finalPath = folder + "/" + captureFileName(when);
    const std::string temporaryPath = finalPath + ".partial";
    if (!writeCAF(temporaryPath, sampleRate, frames, tape))
        return {};
    // Counting a capture as sent when it never got its final name would hide it from the app,
    // which lists only ".caf" names; and a capture already under that name is never replaced.
    if (!renameWithoutReplacing(temporaryPath, finalPath)) {
        ::unlink(temporaryPath.c_str());
        return {};
    }
    syncFolder(folder);
    return {true, finalPath};
}

} // namespace sorv::capture
