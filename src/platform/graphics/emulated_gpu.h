#pragma once

// Whether an OpenGL renderer (its GL_RENDERER string) runs on the processor rather than on a GPU:
// Mesa's llvmpipe, softpipe and swrast, Google's SwiftShader, Microsoft's "Software Rasterizer".
// Every Xvfb display has one, and so has a desktop whose GPU driver is missing.
//
// Pure function: any thread.

#include <string_view>

namespace sorv {

bool isEmulatedGpu(std::string_view renderer);

} // namespace sorv
