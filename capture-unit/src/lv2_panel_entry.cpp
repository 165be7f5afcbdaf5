// The panel's LV2 UI entry: an X11 window drawn with cairo (no toolkit, so it never clashes with
// a host's own), polling the recorder every 0.08 s from the host's idle calls. It reaches the
// recorder through instance access, as the panel shares the plug-in's process.
#include "capture_panel_view.h"
#include "sorv_capture_audio_unit.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

using namespace sorv::capture;

// The starting size and, through the size hints, also the minimum size.
constexpr int kWidth = 480;
constexpr int kHeight = 320;

// A monotonic clock keeps the poll interval and the model's timing right when the wall clock is
// changed.
double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One open panel with its own X connection. The recorder is borrowed from the plug-in instance and
// not freed here. The negative lastPoll makes the first idle() poll at once, before anything is
// drawn from the model.
struct PanelWindow {
    Display* display = nullptr;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
    CaptureRecorder* recorder = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    CapturePanelModel model;
    Atom deleteWindow = 0;
    int width = kWidth;
    int height = kHeight;
    double lastPoll = -1.0;
    bool dragging = false;
    bool dirty = true;
    bool closed = false;

    // Released in reverse order of creation: the surface draws to the window, and the window needs
    // the connection. The null checks let instantiate() delete a panel whose display never opened.
    ~PanelWindow()
    {
        if (surface)
            cairo_surface_destroy(surface);
        if (display) {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // The layout is computed from the current size, so seeking follows a resize. At the default
    // width, x = 240 becomes 226 of 452, the middle of the strip.
    void seekTo(double x)
    {
        const PanelLayout layout = PanelLayout::forSize(width, height);
        model.seekFromDrag(*recorder, x - layout.strip.x, layout.strip.w);
    }

    // Arming sets the "record" control through the host, so its automation and its own controls
    // follow the panel. A host that gives no write function still gets the recorder's mailbox.
    void toggleArm()
    {
        const float record = model.toggleArm();
        // Protocol 0 means the buffer holds one plain float for a control port.
        if (write)
            write(controller, portRecord, sizeof record, 0, &record);
        else
            recorder->postArm(record >= 0.5f);
    }

    // The enabled checks use the model's last copy, which can lag the recorder by a poll interval.
    // They only filter clicks; the render thread checks the real conditions again when it takes
    // the request.
    void press(double x, double y)
    {
        switch (hitTest(PanelLayout::forSize(width, height), x, y)) {
        case PanelHit::strip:
            // Later motion then keeps seeking even when the pointer leaves the strip, until the
            // button is released.
            dragging = true;
            seekTo(x);
            break;
        case PanelHit::arm:
            if (model.armButton().button.enabled)
                toggleArm();
            break;
        case PanelHit::send:
            if (model.sendButton().enabled)
                recorder->send();
            break;
        case PanelHit::clear:
            if (model.clearButton().enabled)
                recorder->clear();
            break;
        case PanelHit::none:
            break;
        }
        dirty = true;
    }

    void handle(const XEvent& event)
    {
        switch (event.type) {
        case Expose:
            dirty = true;
            break;
        case ConfigureNotify:
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            // Cairo does not follow the size of an X window by itself; without this, drawing would
            // stay confined to the old size.
            cairo_xlib_surface_set_size(surface, width, height);
            dirty = true;
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1)
                press(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                dragging = false;
            break;
        // Only x matters here. The view is not marked dirty, because the head moves in the model
        // only when the next poll copies it.
        case MotionNotify:
            if (dragging)
                seekTo(event.xmotion.x);
            break;
        // Closing just sets a flag for idle() to report; the window itself goes in the destructor.
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == deleteWindow)
                closed = true;
            break;
        default:
            break;
        }
    }

    // Waiting events are handled first, so the poll and the drawing that follow use the newest
    // size. Drawing happens only after a poll or an event that marked the view dirty, and a return
    // of 1 tells the host that the window was closed.
    int idle()
    {
        // XNextEvent() blocks on an empty queue, which would stall the host's idle call, hence the
        // check before each read.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        const double now = monotonicSeconds();
        if (lastPoll < 0 || now - lastPoll >= CapturePanelModel::kPollSeconds) {
            lastPoll = now;
            model.poll(*recorder, now);
            dirty = true;
        }
        if (dirty) {
            cairo_t* cr = cairo_create(surface);
            // The panel is drawn into an off-screen group and painted in one step, so half-drawn
            // frames do not flicker on screen.
            cairo_push_group(cr);
            drawPanel(cr, model, width, height);
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Cairo must hand over its pending drawing before Xlib sends its buffer to the server.
            cairo_surface_flush(surface);
            XFlush(display);
            dirty = false;
        }
        return closed ? 1 : 0;
    }
};

// Builds the panel in dependency order: plug-in instance, X connection, window, then the surface
// on that window. A missing instance or display is logged and gives null, which the host takes as
// a failed start.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Instance access passes the plug-in's own handle, so this cast holds only while that handle
    // points to a SorvCaptureAudioUnit.
    auto* unit = static_cast<SorvCaptureAudioUnit*>(const_cast<void*>(findFeature(features, LV2_INSTANCE_ACCESS_URI)));
    if (!unit) {
        logInstantiateError(features, "the panel needs instance access");
        return nullptr;
    }
    auto panel = new (std::nothrow) PanelWindow();
    if (!panel)
        return nullptr;
    panel->recorder = &unit->recorder();
    panel->write = write;
    panel->controller = controller;
    panel->display = XOpenDisplay(nullptr);
    if (!panel->display) {
        logInstantiateError(features, "the panel cannot open the X display");
        delete panel;
        return nullptr;
    }
    Display* display = panel->display;
    const int screen = DefaultScreen(display);
    // The feature's data is the window ID itself, not a pointer to one. Without a parent, the
    // panel opens as a window of its own.
    const auto parent = reinterpret_cast<uintptr_t>(findFeature(features, LV2_UI__parent));
    const Window parentWindow = parent ? Window(parent) : RootWindow(display, screen);
    // The X server fills the window with this before the first drawing, so it matches the panel's
    // background: 0.05 × 255 rounds to 13, or 0x0d.
    const unsigned long background = 0x0d1217; // (0.05, 0.07, 0.09)
    panel->window = XCreateSimpleWindow(display, parentWindow, 0, 0, kWidth, kHeight, 0, 0, background);
    // StructureNotifyMask brings the resize events, and Button1MotionMask reports motion only
    // while the left button is held.
    XSelectInput(display, panel->window,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask);
    // An embedded panel leaves its title and closing to the host; only a window of its own needs
    // them from the window manager.
    if (!parent) {
        XStoreName(display, panel->window, "SorvAU");
        panel->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, panel->window, &panel->deleteWindow, 1);
    }
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = kWidth;
    hints.min_height = hints.base_height = kHeight;
    XSetWMNormalHints(display, panel->window, &hints);
    XMapWindow(display, panel->window);
    // The window takes its parent's visual, which need not be the screen's default one.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, panel->window, &attributes);
    panel->surface = cairo_xlib_surface_create(display, panel->window, attributes.visual, kWidth, kHeight);
    // Resizing is optional for a host, so a missing feature is simply skipped.
    if (const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, kWidth, kHeight);
    XFlush(display);
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(panel->window));
    // From here the host holds the panel and gives it back through cleanup().
    return panel;
}

void cleanup(LV2UI_Handle handle)
{
    delete static_cast<PanelWindow*>(handle);
}

// Everything the panel shows comes from polling the recorder, so port values are not needed.
void portEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*)
{}

int idle(LV2UI_Handle handle)
{
    return static_cast<PanelWindow*>(handle)->idle();
}

const void* extensionData(const char* uri)
{
    // Static, because the host keeps using the returned pointer after this call ends.
    static const LV2UI_Idle_Interface idleInterface{idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor{kPanelUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

// Hosts count up from 0 until they get null, so this announces exactly one UI.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
