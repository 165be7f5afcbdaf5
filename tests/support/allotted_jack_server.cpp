/*
 * Picks the server name out of the comma-separated resource value and exports it for JACK clients;
 * with no usable name the environment stays untouched.
 */
#include "allotted_jack_server.h"

#include <cstdlib>
#include <sstream>

namespace sorv::test {

std::optional<std::string> allottedJackServer(const std::string& resource)
{
    std::istringstream fields(resource);
    for (std::string field; std::getline(fields, field, ',');) {
        // Searching backwards from position 0 can match only there, making this a prefix test:
        // "id:a" passes, "xid:a" doesn't.
        if (field.rfind("id:", 0) != 0)
            continue;
        std::string id = field.substr(3);
        if (id.empty() || id == "environment")
            return std::nullopt;
        return id;
    }
    return std::nullopt;
}

void useAllottedJackServer()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* jack = std::getenv("CTEST_RESOURCE_GROUP_0_JACK");
    if (!count || std::atoi(count) < 1 || !jack)
        return;
    if (const std::optional<std::string> server = allottedJackServer(jack))
        ::setenv("JACK_DEFAULT_SERVER", server->c_str(), 1);
}

} // namespace sorv::test
