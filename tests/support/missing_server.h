#pragma once

// A live test whose server isn't there (the JACK dummy server, the private Secret Service, the
// local AT Protocol or CouchDB-protocol server, an X server for plug-in windows): on a developer's
// machine the test is skipped with `why`; under CI ($CI is "true"), where scripts/test starts every
// server, it fails with `why`, so a run that tested nothing can't pass as green.
//
//     if (!server.ready())
//         SORV_MISSING_SERVER(server.failure());
//
// A test whose outside program isn't installed (ffmpeg, xdg-utils, gsettings, Ardour) is skipped
// or failed the same way: under CI, scripts/install-deps has installed every one.
//
//     if (!onPath("ffmpeg"))
//         SORV_MISSING_TOOL("ffmpeg is not installed");
//
// Macros because GoogleTest's skip and failure return from the test body (or SetUp) itself.
//
// Threads: the test's thread.

#include <gtest/gtest.h>

namespace sorv::test {

// Whether this run is CI's: $CI is "true" (as CI services and .ci/run set it).
bool inCI();

} // namespace sorv::test

// What the two below share: `why`, skipped; under CI, failed and told what should have provided it.
#define SORV_MISSING_UNDER_CI(why, provider)                                                                           \
    do {                                                                                                               \
        if (::sorv::test::inCI())                                                                                      \
            GTEST_FAIL() << (why) << " (" provider ")";                                                                \
        else                                                                                                           \
            GTEST_SKIP() << (why);                                                                                     \
    } while (false)

#define SORV_MISSING_SERVER(why) SORV_MISSING_UNDER_CI(why, "under CI every server must run: scripts/test starts them")

#define SORV_MISSING_TOOL(why)                                                                                         \
    SORV_MISSING_UNDER_CI(why, "under CI every tool the tests use is installed: scripts/install-deps")
