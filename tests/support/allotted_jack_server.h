#pragma once

// The JACK server ctest gave a live test: its resource `jack` arrives as
// CTEST_RESOURCE_GROUP_0_JACK="id:<server name>,slots:1". The id "environment" (the build's own
// resource file) means the server named by $JACK_DEFAULT_SERVER, as when no resource was given.
//
// Threads: call from main before any other thread starts (it changes the environment).

#include <optional>
#include <string>

namespace sorv::test {

// The server name in a resource value, or none for "environment" or a value that names none.
std::optional<std::string> allottedJackServer(const std::string& resource);

// Points $JACK_DEFAULT_SERVER at the server ctest gave this test, if it gave one.
void useAllottedJackServer();

} // namespace sorv::test
