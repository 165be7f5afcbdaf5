/*
 * Finds the folder captures are handed over in, from environment variables, and creates its
 * container on the way. A value taken from the environment goes through cleanPath() before a fixed
 * folder name is appended. Nothing is cached, so each lookup reads the environment and checks the
 * disk again, and an empty string tells the caller that the container could not be made.
 */
#include "capture_folders.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace sorv::capture {

namespace {

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // A relative value counts as unset, and so does an empty one, whose first character is the
    // terminator.
    if (!value || value[0] != '/')
        return {};
    return cleanPath(value);
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return "/";
    return cleanPath(home);
}

std::string dataHome()
{
    if (std::string xdg = absoluteFromEnvironment("XDG_DATA_HOME"); !xdg.empty())
        return xdg;
    return homeFolder() + "/.local/share";
}

} // namespace

std::string cleanPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    // Running up to and including size() handles the piece after the last slash, which may be
    // empty. "/a/../b//c/" becomes "/b/c", and ".." at the root is dropped.
    while (i <= path.size()) {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string cleaned;
    for (const std::string& part : parts)
        cleaned += "/" + part;
    return cleaned.empty() ? "/" : cleaned;
}

bool ensurePrivateFolder(const std::string& path)
{
    if (isFolder(path))
        return true;
    const size_t slash = path.find_last_of('/');
    // Parents come first, by recursion: "/a/b" makes "/a" before itself. A slash at position 0
    // ends it, as the root needs no creating.
    if (slash != std::string::npos && slash > 0 && !ensurePrivateFolder(path.substr(0, slash)))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    // Another thread or process may have made the folder since the check above. EEXIST is also
    // what a plain file gives, hence the second look.
    return errno == EEXIST && isFolder(path);
}

std::string captureGroupContainer()
{
    std::string path = absoluteFromEnvironment("SORV_CAPTURE_GROUP_DIR");
    if (path.empty())
        path = dataHome() + "/sorv-capture";
    return ensurePrivateFolder(path) ? path : std::string();
}

std::string capturesFolder()
{
    const std::string container = captureGroupContainer();
    return container.empty() ? std::string() : container + "/sorv-captures";
}

} // namespace sorv::capture
