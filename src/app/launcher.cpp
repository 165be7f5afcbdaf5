// The `sorv` a user runs: a small program with no Qt that hands its command line to the running
// Sorv over the one-instance socket and ends, or, when no Sorv runs, becomes the app itself (the
// real program, installed as SORV_APP_RELATIVE_PATH from this one). Handing over costs a few
// milliseconds instead of the app's own start before main.

#include "launch/command_line.h"
#include "platform/process/instance_client.h"
#include "platform/base/runtime_folder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// How long each step of a hand-off waits for the running Sorv, as the app's own hand-off does.
constexpr int kHandOffTimeoutMs = 2000;

// The app, found from where this program really is (not from argv[0] or PATH).
std::string appPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string program(self, size_t(length));
    return program.substr(0, program.rfind('/') + 1) + SORV_APP_RELATIVE_PATH;
}

} // namespace

int main(int argc, char* argv[])
{
    const sorv::CommandLine command = sorv::parseCommandLine(sorv::argumentsOf(argc, argv));
    if (const std::optional<int> status = sorv::answerWithoutStarting(command))
        return *status;

    // The socket is "sorv.socket" in the user's runtime folder, found as the app finds it.
    if (const std::string runtime = sorv::userRuntimeFolder(); !runtime.empty()) {
        const std::string socketPath = runtime + "/" + std::string(sorv::instance_wire::kSocketName);
        const bool startRecording = command.action == sorv::CommandLine::Action::startRecording;
        const sorv::HandOff handOff =
            sorv::handOff(socketPath, startRecording ? "start-recording" : "activate", kHandOffTimeoutMs);
        switch (handOff.outcome) {
        case sorv::HandOff::Outcome::delivered:
            return 0;
        case sorv::HandOff::Outcome::refused:
            std::fprintf(stderr, "sorv: the program listening on %s did not take the request (%s)\n",
                         socketPath.c_str(), handOff.detail.c_str());
            return 1;
        case sorv::HandOff::Outcome::noInstance:
            break;
        }
    }

    // The app gets the same command line; argv[0] stays as the user gave it.
    const std::string app = appPath();
    if (!app.empty())
        ::execv(app.c_str(), argv);
    std::fprintf(stderr, "sorv: cannot start Sorv (%s): %s\n", app.empty() ? "/proc/self/exe" : app.c_str(),
                 std::strerror(errno));
    return 1;
}
