#include "platform/media/program_folder.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

// From the link `self` (the process's "exe" link under /proc) as it is now.
ProgramFolder resolveProgramFolder(const char* self)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(self, text, sizeof text);
    if (length < 0)
        return {{}, std::string("cannot read ") + self + ": " + std::strerror(errno)};
    if (size_t(length) >= sizeof text)
        return {{}, std::string("the program's path in ") + self + " is too long"};
    const std::string program(text, size_t(length));
    if (program.empty() || program.front() != '/')
        return {{}, "the program's path is not absolute: " + program};
    // The link's text is only a name: it still names the running program unless that file was
    // replaced or removed, and then the folder is not trusted.
    struct stat running {};
    struct stat named {};
    if (::stat(self, &running) != 0 || ::stat(program.c_str(), &named) != 0 || running.st_dev != named.st_dev ||
        running.st_ino != named.st_ino)
        return {{}, "the program file " + program + " was replaced or removed before its folder was known"};
    const size_t slash = program.rfind('/');
    return {slash == 0 ? std::string("/") : program.substr(0, slash), {}};
}

} // namespace

const ProgramFolder& programFolder()
{
    static const ProgramFolder folder = resolveProgramFolder("/proc/self/exe");
    return folder;
}

namespace {

// Resolved as the program loads, before anything it does can give an upgrade time to replace it.
[[maybe_unused]] const ProgramFolder& resolvedAtLoad = programFolder();

} // namespace

} // namespace sorv
