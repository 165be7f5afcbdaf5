#include "platform/base/runtime_folder.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {
namespace {

// The variable's value when it is an absolute path (trailing slashes dropped), else empty.
std::string absolutePath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

const passwd* user()
{
    return ::getpwuid(::geteuid());
}

// A folder (a link to one counts: the variable may be set so) of this user's that this user may
// make files in.
bool usable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Makes `path` and its missing parents (0700). Whether it is a folder afterwards.
bool makeFolders(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// `path` made when missing, and kept only when it is a real folder (not a link) of this user's,
// open to no one else.
bool privateFolder(const std::string& path)
{
    struct stat st {};
    if (!makeFolders(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

std::string temporaryFolder()
{
    const std::string tmp = absolutePath("TMPDIR");
    return tmp.empty() ? "/tmp" : tmp;
}

std::string cacheFolder()
{
    if (std::string cache = absolutePath("XDG_CACHE_HOME"); !cache.empty())
        return cache;
    std::string home = absolutePath("HOME");
    if (home.empty()) {
        const passwd* entry = user();
        if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
            return {};
        home = entry->pw_dir;
    }
    return home + "/.cache";
}

} // namespace

std::string userRuntimeFolder()
{
    const std::string xdg = absolutePath("XDG_RUNTIME_DIR");
    if (!xdg.empty() && usable(xdg))
        return xdg;
    if (xdg.empty()) {
        const passwd* entry = user();
        if (entry && entry->pw_name && entry->pw_name[0]) {
            const std::string shared = temporaryFolder() + "/runtime-" + entry->pw_name;
            if (privateFolder(shared))
                return shared;
        }
    }
    const std::string cache = cacheFolder();
    const std::string own = cache.empty() ? std::string() : cache + "/Sorv/run";
    return !own.empty() && privateFolder(own) ? own : std::string();
}

} // namespace sorv
