#pragma once

// Which scene graph Qt Quick's windows draw with, settled once before the first window is made.
// Qt's default draws the whole window again for every frame through OpenGL: little work for a
// GPU, but all of it the processor's where OpenGL is only a software rasteriser (llvmpipe and the
// like, platform/graphics/emulated_gpu.h; every Xvfb display has one, whatever GPU the machine has). There
// the software scene graph draws instead, painting only what changed. What the user chose
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) always wins; a real GPU keeps Qt's default; where no
// OpenGL context can be made at all, Qt falls back by itself.
//
// An X server that renders OpenGL for its clients on a GPU (DRI3, DRI2, NVIDIA's GLX) says so at
// once, and OpenGL is not asked. Elsewhere (Xvfb, VNC, a virtual machine without 3D, Wayland) it
// is asked when the choice is made and answers when it is settled, so the work between the two
// hides the asking: the first context loads the driver (a tenth of a second and more, on a thread
// of its own).
//
// Threads: GUI thread.

#include <functional>
#include <optional>
#include <string>

namespace sorv {

class SceneGraphChoice {
public:
    enum class Outcome { usersChoice, software, gpu, noOpenGL };

    struct Services {
        // An environment variable's value; empty when it is not set.
        std::function<std::string(const char* name)> environment;
        // True when the display is known to render OpenGL on a GPU without asking it.
        std::function<bool()> displayRendersOnGpu;
        // Starts asking OpenGL for its renderer (GL_RENDERER); the function it returns waits for
        // the answer: nullopt where no OpenGL context can be made.
        std::function<std::function<std::optional<std::string>()>()> askOpenGLRenderer;
        // Makes every Qt Quick window made from now on draw with the software scene graph.
        std::function<void()> useSoftware;
    };

    struct Result {
        Outcome outcome;
        // What was chosen and why, for the event log.
        std::string detail;
    };

    // Asks OpenGL, unless the user chose.
    explicit SceneGraphChoice(Services services);
    // Waits for OpenGL's answer and applies the choice (once; later calls return the same).
    Result settle();

    // The process's environment, the X server's extensions, and OpenGL asked through a context
    // made on a thread of its own and read on an offscreen surface.
    static Services system(std::function<void()> useSoftware);

private:
    Services services_;
    // "VARIABLE=value" where the user chose.
    std::optional<std::string> usersChoice_;
    bool displayRendersOnGpu_ = false;
    std::function<std::optional<std::string>()> answer_;
    std::optional<Result> settled_;
};

} // namespace sorv
