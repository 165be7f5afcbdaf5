// Loads the process's media module as the app does, when told to: says "ready" once it runs,
// waits for a line on standard input (meanwhile the test replaces or removes this program's
// file), then looks up an entry and says "loaded" or "failed <why>". It links no module.
#include "platform/media/media_module.h"

#include <cstdio>

int main()
{
    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    QString error;
    if (sorv::MediaModule::process().entry<void()>("sorv_planted_entry", &error))
        std::puts("loaded");
    else
        std::printf("failed %s\n", error.toLocal8Bit().constData());
    return 0;
}
