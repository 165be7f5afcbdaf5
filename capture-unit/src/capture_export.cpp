#include "capture_export.h"

#include "capture_folders.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::capture {

namespace {

constexpr int64_t kChunkFrames = 8192;

// Moves `from` to `to` only when nothing is at `to`. Filesystems without RENAME_NOREPLACE get
// the same guarantee from link(), which never replaces either. errno tells why it failed
// (EEXIST: the name is taken).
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

// Several plug-in instances can send in the same audio cycle, so two captures can be named in
// the same millisecond: the first keeps the plain name, the others get " 2", " 3", ... before
// the extension (still ".caf", so the app lists them). Beyond this many, the folder is not
// something a send should keep probing.
constexpr int kMaxNameTries = 1000;

std::string numberedPath(const std::string& folder, const std::string& name, int number)
{
    if (number == 1)
        return folder + "/" + name;
    const std::string stem = name.substr(0, name.size() - std::strlen(".caf"));
    return folder + "/" + stem + " " + std::to_string(number) + ".caf";
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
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

enum class WriteOutcome { written, nameTaken, failed };

// The file is created exclusively, so a name another writer holds is reported, never reused.
WriteOutcome writeCAFExclusively(const std::string& path, double sampleRate, int64_t frames, const float* tape)
{
    if (!(sampleRate >= 1.0 && sampleRate <= 2147483647.0) || frames < 0 || (frames > 0 && !tape))
        return WriteOutcome::failed;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? WriteOutcome::nameTaken : WriteOutcome::failed;
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 2;
    // The temporary name ends in ".partial", so the container is chosen here, not from the name.
    // Little-endian floats, as the capture format says (libsndfile writes CAF big-endian unless told).
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    bool ok = false;
    if (SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE)) {
        ok = writeFrames(file, frames, tape);
        ok = sf_close(file) == 0 && ok;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok ? WriteOutcome::written : WriteOutcome::failed;
}

// The temporary file claims a number: one whose capture or temporary file exists is skipped,
// so concurrent sends never write into one another's file. Returns the number claimed and
// written, 0 when the capture could not be written.
int writeUnderFreeNumber(const std::string& folder, const std::string& name, double sampleRate, int64_t frames,
                         const float* tape, std::string& temporaryPath)
{
    for (int number = 1; number <= kMaxNameTries; ++number) {
        const std::string finalPath = numberedPath(folder, name, number);
        if (exists(finalPath))
            continue;
        temporaryPath = finalPath + ".partial";
        switch (writeCAFExclusively(temporaryPath, sampleRate, frames, tape)) {
        case WriteOutcome::written:
            return number;
        case WriteOutcome::failed:
            return 0;
        case WriteOutcome::nameTaken:
            break;
        }
    }
    return 0;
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
    return writeCAFExclusively(path, sampleRate, frames, tape) == WriteOutcome::written;
}

ExportResult exportCapture(const std::string& folder, const float* tape, double sampleRate, int64_t frames,
                           std::chrono::system_clock::time_point when)
{
    ensurePrivateFolder(folder); // a failure shows as the write failing below
    const std::string name = captureFileName(when);
    std::string temporaryPath;
    int number = writeUnderFreeNumber(folder, name, sampleRate, frames, tape, temporaryPath);
    if (number == 0)
        return {};
    // Counting a capture as sent when it never got its final name would hide it from the app,
    // which lists only ".caf" names; a capture already under a name is never replaced, so a
    // name taken meanwhile (by a writer that does not number its names) moves this one on.
    for (; number <= kMaxNameTries; ++number) {
        const std::string finalPath = numberedPath(folder, name, number);
        if (renameWithoutReplacing(temporaryPath, finalPath)) {
            syncFolder(folder);
            return {true, finalPath};
        }
        if (errno != EEXIST)
            break;
    }
    ::unlink(temporaryPath.c_str());
    return {};
}

} // namespace sorv::capture
