/*
 * Tells a CI run by the exact value "true" in $CI; unset or "TRUE" counts as a developer's
 * machine.
 */
#include "support/missing_server.h"

#include <cstdlib>
#include <string_view>

namespace sorv::test {

bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

} // namespace sorv::test
