#include "platform/graphics/scene_graph_choice.h"

#include "platform/graphics/emulated_gpu.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <cstdlib>
#include <future>
#include <memory>

#if defined(SORV_HAVE_X11) && QT_CONFIG(xcb)
#include <X11/Xlib.h>
#endif

namespace sorv {

namespace {

// The variables through which a user picks Qt Quick's scene graph or its graphics API.
constexpr const char* kUsersChoice[] = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"};

std::optional<std::string> usersChoice(const SceneGraphChoice::Services& services)
{
    for (const char* variable : kUsersChoice)
        if (const std::string value = services.environment(variable); !value.empty())
            return std::string(variable) + "=" + value;
    return std::nullopt;
}

// The X server renders OpenGL for its clients on a GPU: Mesa's DRI3 or DRI2, or NVIDIA's own GLX
// (Xvfb, VNC and a virtual machine without 3D have none of them). Not where Mesa is told to
// rasterise in software anyway.
bool xServerRendersOnGpu()
{
    for (const char* variable : {"LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER"})
        if (const char* value = std::getenv(variable); value && *value)
            return false;
#if defined(SORV_HAVE_X11) && QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error))
            return true;
    }
#endif
    return false;
}

// The context is made on a thread of its own (the slow part) and handed to the GUI thread, where
// it is read on an offscreen surface: such surfaces are made on the GUI thread.
std::function<std::optional<std::string>()> askOpenGLRenderer()
{
    using Context = std::unique_ptr<QOpenGLContext>;
    QThread* gui = QThread::currentThread();
    auto made = std::make_shared<std::future<Context>>(std::async(std::launch::async, [gui] {
        auto context = std::make_unique<QOpenGLContext>();
        if (!context->create())
            return Context();
        context->moveToThread(gui);
        return context;
    }));
    return [made]() -> std::optional<std::string> {
        const Context context = made->get();
        if (!context)
            return std::nullopt;
        QOffscreenSurface surface;
        surface.setFormat(context->format());
        surface.create();
        if (!surface.isValid() || !context->makeCurrent(&surface))
            return std::nullopt;
        const GLubyte* name = context->functions()->glGetString(GL_RENDERER);
        std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
        context->doneCurrent();
        return renderer;
    };
}

} // namespace

SceneGraphChoice::SceneGraphChoice(Services services)
    : services_(std::move(services)), usersChoice_(usersChoice(services_))
{
    if (usersChoice_)
        return;
    displayRendersOnGpu_ = services_.displayRendersOnGpu();
    if (!displayRendersOnGpu_)
        answer_ = services_.askOpenGLRenderer();
}

SceneGraphChoice::Result SceneGraphChoice::settle()
{
    if (settled_)
        return *settled_;
    if (usersChoice_)
        settled_ = Result{Outcome::usersChoice, "as the user chose: " + *usersChoice_};
    else if (displayRendersOnGpu_)
        settled_ = Result{Outcome::gpu, "Qt's default: the display renders OpenGL on a GPU"};
    else if (const std::optional<std::string> renderer = answer_())
        settled_ = isEmulatedGpu(*renderer)
            ? Result{Outcome::software, "software: OpenGL here is " + *renderer + ", on the processor"}
            : Result{Outcome::gpu, "Qt's default: OpenGL here is " + *renderer};
    else
        settled_ = Result{Outcome::noOpenGL, "Qt's default: no OpenGL here"};
    if (settled_->outcome == Outcome::software)
        services_.useSoftware();
    return *settled_;
}

SceneGraphChoice::Services SceneGraphChoice::system(std::function<void()> useSoftware)
{
    Services services;
    services.environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    services.displayRendersOnGpu = &xServerRendersOnGpu;
    services.askOpenGLRenderer = &askOpenGLRenderer;
    services.useSoftware = std::move(useSoftware);
    return services;
}

} // namespace sorv
