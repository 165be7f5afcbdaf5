// A stand-in for the media module that shows where it was loaded from: as it loads, before any
// entry is looked up, it adds its own path to "modules-loaded" in the working folder.
#include <cstdio>

#include <dlfcn.h>

namespace {

__attribute__((constructor)) void announce()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&announce), &self) || !self.dli_fname)
        return;
    if (std::FILE* file = std::fopen("modules-loaded", "a")) {
        std::fprintf(file, "%s\n", self.dli_fname);
        std::fclose(file);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void sorv_planted_entry()
{}
