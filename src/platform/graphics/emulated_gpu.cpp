/*
 * Spots a software renderer by a case-sensitive search for known names anywhere in its string.
 */
#include "platform/graphics/emulated_gpu.h"

namespace sorv {

bool isEmulatedGpu(std::string_view renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

} // namespace sorv
