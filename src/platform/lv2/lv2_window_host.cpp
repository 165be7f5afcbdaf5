// Plug-in UIs through suil, each in a top-level X11 window of our own: the UI is created as a
// child of that window (ui:parent), sizes it through ui:resize, and is driven from the main
// thread's idle calls. The window has its own X connection, so it works whatever Qt's own
// platform is (xcb, Wayland with XWayland, offscreen) as long as an X display is reachable.

#include "platform/lv2/effect_window.h"
#include "platform/lv2/lv2_effect_unit.h"
#include "platform/lv2/lv2_world.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorv {

namespace {

// The window's size until the UI asks for another or fitToWidget() finds the size of its widget.
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;

// The features this host hands a UI; a UI that requires anything else is not offered.
const std::set<std::string>& providedUIFeatures()
{
    // This set decides whether a UI is offered and hands nothing over by itself. A new entry whose
    // feature carries data also needs its data in LV2Window::start().
    static const std::set<std::string> features{
        LV2_UI__parent,          LV2_UI__resize,    LV2_UI__idleInterface,
        LV2_INSTANCE_ACCESS_URI, LV2_URID__map,     LV2_URID__unmap,
        LV2_UI__noUserResize,    LV2_UI__fixedSize, "http://lv2plug.in/ns/lv2core#isLive",
    };
    return features;
}

// Where a usable UI of a plug-in lives. Empty `uri` when the plug-in has none.
struct UIChoice {
    // Copies rather than lilv nodes, so a choice stays valid after the mutex is released and the
    // UI list is freed.
    std::string uri, type, bundlePath, binaryPath;
};

std::string nodePath(const LilvNode* node)
{
    char* path = node ? lilv_file_uri_parse(lilv_node_as_uri(node), nullptr) : nullptr;
    std::string text = path ? path : "";
    lilv_free(path);
    return text;
}

// Call with the world's mutex held.
bool requiresOnlyProvided(LV2World& w, const LilvNode* ui)
{
    // The null object is a wildcard, so this finds each required feature stated for the UI. With
    // none stated, the UI passes.
    LilvNodes* required = lilv_world_find_nodes(w.world(), ui, w.node(LV2_CORE__requiredFeature), nullptr);
    bool ok = true;
    LILV_FOREACH(nodes, i, required)
    ok = ok && providedUIFeatures().count(lilv_node_as_uri(lilv_nodes_get(required, i))) > 0;
    lilv_nodes_free(required);
    return ok;
}

// Picks the UI that suil embeds best in an X11 window. Locks the world's mutex itself, so callers
// take that mutex after this returns, not before.
UIChoice chooseUI(const LilvPlugin* plugin)
{
    LV2World& w = LV2World::instance();
    std::lock_guard lock(w.mutex());
    UIChoice choice;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    const LilvNode* container = w.node(LV2_UI__X11UI);
    unsigned best = 0;
    LILV_FOREACH(uis, i, uis)
    {
        const LilvUI* ui = lilv_uis_get(uis, i);
        const LilvNode* type = nullptr;
        const unsigned quality = lilv_ui_is_supported(ui, suil_ui_supported, container, &type);
        // In suil's rating 0 means unsupported, 1 is native embedding and higher numbers are
        // worse. Ratings of 2, 0, 1, 1 take the first UI, skip the second, switch to the third and
        // keep it over the fourth, provided their required features are met.
        if (quality == 0 || !type || (best != 0 && quality >= best) || !requiresOnlyProvided(w, lilv_ui_get_uri(ui)))
            continue;
        best = quality;
        choice = {lilv_node_as_uri(lilv_ui_get_uri(ui)), lilv_node_as_uri(type), nodePath(lilv_ui_get_bundle_uri(ui)),
                  nodePath(lilv_ui_get_binary_uri(ui))};
    }
    lilv_uis_free(uis);
    // suil loads the UI from these two paths, so a choice lacking either counts as none. This also
    // catches a loop that took nothing.
    if (choice.bundlePath.empty() || choice.binaryPath.empty())
        return {};
    return choice;
}

// A UI class as a user knows the toolkit ("…/ui#Gtk3UI" is "GTK 3").
std::string toolkitName(const std::string& classUri)
{
    static const std::pair<const char*, const char*> names[] = {
        {"GtkUI", "GTK 2"}, {"Gtk3UI", "GTK 3"}, {"Gtk4UI", "GTK 4"},  {"Qt4UI", "Qt 4"},        {"Qt5UI", "Qt 5"},
        {"Qt6UI", "Qt 6"},  {"X11UI", "X11"},    {"CocoaUI", "macOS"}, {"WindowsUI", "Windows"},
    };
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is kept.
    const std::string name = classUri.substr(classUri.find_last_of("#/") + 1);
    for (const auto& [kind, shown] : names)
        if (name == kind)
            return shown;
    // A class missing from the table is shown by its bare name.
    return name;
}

// What the plug-in's first editor is made with, when it has editors and none can be shown here.
std::string unshownToolkit(const LilvPlugin* plugin)
{
    if (!chooseUI(plugin).uri.empty())
        return {};
    LV2World& w = LV2World::instance();
    std::lock_guard lock(w.mutex());
    std::string toolkit;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    LILV_FOREACH(uis, i, uis)
    {
        const LilvNodes* classes = lilv_ui_get_classes(lilv_uis_get(uis, i));
        // The first UI that states a class sets the name; later ones are passed over. With no such
        // UI the result stays empty, the same answer as for a plug-in whose editor can be shown.
        if (toolkit.empty() && classes && lilv_nodes_size(classes) > 0)
            toolkit = toolkitName(lilv_node_as_uri(lilv_nodes_get(classes, lilv_nodes_begin(classes))));
    }
    lilv_uis_free(uis);
    return toolkit;
}

// One open editor. It keeps a reference to the unit, which must outlive it. start() has to succeed
// before idle() or parameterChanged() is called, as both use the display or the UI instance
// without checking them.
class LV2Window final : public EffectWindow {
public:
    LV2Window(LV2EffectUnit& unit, EffectWindowHost::Edited edited) : unit_(unit), edited_(std::move(edited)) {}

    // Also cleans up after a start() that stopped halfway, so each handle is tested before it is
    // released.
    ~LV2Window() override
    {
        // The UI first: it may hold pointers into the unit and draws into a child of our window.
        if (instance_)
            suil_instance_free(instance_);
        if (host_)
            suil_host_free(host_);
        if (display_) {
            if (window_)
                XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }

    // Returns false at the first step that fails and leaves what was already made to the
    // destructor.
    bool start(const UIChoice& ui, const QString& title)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, kDefaultWidth, kDefaultHeight, 0,
                                      BlackPixel(display_, screen), BlackPixel(display_, screen));
        if (!window_)
            return false;
        const QByteArray name = title.toUtf8();
        XStoreName(display_, window_, name.constData());
        // XStoreName sets the old title property, which does not declare UTF-8; window managers
        // that read _NET_WM_NAME get the title with its encoding stated.
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.constData()), int(name.size()));
        // Asks the window manager to send a message when the user closes the window, instead of
        // cutting the X connection. idle() turns that message into closed_.
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteWindow_, 1);
        XSelectInput(display_, window_, StructureNotifyMask);

        LV2World& w = LV2World::instance();
        std::string pluginURI;
        {
            // The lock ends with this block because the UI may look up ports while it is being
            // created, and portIndex() takes the same mutex.
            std::lock_guard lock(w.mutex());
            pluginURI = lilv_node_as_uri(lilv_plugin_get_uri(unit_.plugin()));
        }
        // The two null arguments are the subscribe callbacks; values reach the UI through
        // parameterChanged() without a subscription.
        host_ = suil_host_new(&LV2Window::write, &LV2Window::portIndex, nullptr, nullptr);
        resize_ = {this, &LV2Window::resize};
        features_ = {
            {LV2_UI__parent, reinterpret_cast<void*>(window_)},
            {LV2_UI__resize, &resize_},
            {LV2_UI__idleInterface, nullptr},
            {LV2_INSTANCE_ACCESS_URI, unit_.instanceHandle()},
            {LV2_URID__map, w.uridMap()},
            {LV2_URID__unmap, w.uridUnmap()},
        };
        // Points into features_, so that vector must be complete by now: growing it later could
        // move its elements and leave these pointers dangling. Both vectors are members because a
        // UI may keep the pointers after its creation.
        for (const LV2_Feature& f : features_)
            featureList_.push_back(&f);
        // LV2 feature arrays end with a null pointer.
        featureList_.push_back(nullptr);
        // `this` comes back as the controller in write() and portIndex(). The UI may already call
        // those and resize() before this returns, while instance_ is still null.
        instance_ = suil_instance_new(host_, this, LV2_UI__X11UI, pluginURI.c_str(), ui.uri.c_str(), ui.type.c_str(),
                                      ui.bundlePath.c_str(), ui.binaryPath.c_str(), featureList_.data());
        if (!instance_)
            return false;
        idle_ =
            static_cast<const LV2UI_Idle_Interface*>(suil_instance_extension_data(instance_, LV2_UI__idleInterface));
        // Runs after creation, when the widget exists and a size requested meanwhile has set
        // resized_.
        fitToWidget();
        // Gives the UI the unit's present values, so its controls do not start from its own
        // defaults. Parameters the unit has no value for are skipped.
        for (const EffectParam& p : unit_.params())
            if (auto value = unit_.param(p.id))
                parameterChanged(p.id, *value);
        XMapRaised(display_, window_);
        XFlush(display_);
        return true;
    }

    bool idle() override
    {
        // XNextEvent blocks on an empty queue, so XPending is asked before each read.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow_)
                closed_ = true;
        }
        // A non-zero result means the UI has closed itself. Once closed_ is set it stays set, and
        // the UI's idle function is not called again.
        if (!closed_ && idle_ && idle_->idle(suil_instance_get_handle(instance_)) != 0)
            closed_ = true;
        // Xlib buffers requests; this sends out those made during the idle call, such as a resize.
        XFlush(display_);
        return !closed_;
    }

    void parameterChanged(std::uint32_t id, float value) override
    {
        // Protocol 0 marks a plain float for a control port, and the parameter's id is the port
        // index. This goes to the UI alone and neither sets the unit's value nor reports an edit.
        suil_instance_port_event(instance_, id, sizeof value, 0, &value);
    }

private:
    static void write(SuilController controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer)
    {
        // Only control values (protocol 0); the units here take no events from a UI.
        if (protocol != 0 || size != sizeof(float) || !buffer)
            return;
        auto* self = static_cast<LV2Window*>(controller);
        float value;
        // Copied bytewise because the buffer is untyped and may not be aligned for a float.
        std::memcpy(&value, buffer, sizeof value);
        // The unit gets the value before the owner is told of the edit, so the callback runs after
        // the change has been handed over.
        self->unit_.setParam(port, value);
        if (self->edited_)
            self->edited_(port, value);
    }

    static std::uint32_t portIndex(SuilController controller, const char* symbol)
    {
        auto* self = static_cast<LV2Window*>(controller);
        LV2World& w = LV2World::instance();
        std::lock_guard lock(w.mutex());
        LilvNode* node = lilv_new_string(w.world(), symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(self->unit_.plugin(), node);
        lilv_node_free(node);
        // The port belongs to the plug-in, so it outlives the symbol node freed above. An unknown
        // symbol gives LV2's invalid index rather than 0, which is a real port number.
        return port ? lilv_port_get_index(self->unit_.plugin(), port) : LV2UI_INVALID_PORT_INDEX;
    }

    static int resize(LV2UI_Feature_Handle handle, int width, int height)
    {
        auto* self = static_cast<LV2Window*>(handle);
        // Non-zero tells the UI its request was refused; the window and resized_ stay as they
        // were.
        if (width <= 0 || height <= 0)
            return 1;
        XResizeWindow(self->display_, self->window_, unsigned(width), unsigned(height));
        self->resized_ = true;
        return 0;
    }

    // A UI that never asked for a size gets the size of the window it made.
    void fitToWidget()
    {
        // With an X11 container the widget is a window id carried in a pointer, so it is cast back
        // and not dereferenced.
        const auto widget = reinterpret_cast<Window>(suil_instance_get_widget(instance_));
        if (resized_ || !widget)
            return;
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        // A 640 by 200 widget makes the window 640 by 200. If the query fails or a side is 0, the
        // default size stays. XGetGeometry fills in all its outputs, though just the width and
        // height are used.
        if (XGetGeometry(display_, widget, &root, &x, &y, &width, &height, &border, &depth) && width > 0 && height > 0)
            XResizeWindow(display_, window_, width, height);
    }

    LV2EffectUnit& unit_;
    EffectWindowHost::Edited edited_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom deleteWindow_ = 0;
    SuilHost* host_ = nullptr;
    SuilInstance* instance_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2UI_Resize resize_{};
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> featureList_;
    bool resized_ = false;
    bool closed_ = false;
};

class LV2WindowHost final : public EffectWindowHost {
public:
    bool hasWindow(const EffectUnit& unit) override
    {
        const auto* lv2 = dynamic_cast<const LV2EffectUnit*>(&unit);
        // The cast gives null for a unit of another kind, which then has no window. The UI choice
        // is worked out anew on each call, under the world's mutex.
        return lv2 && lv2->instanceHandle() && !chooseUI(lv2->plugin()).uri.empty();
    }

    QString editorNotShown(const EffectUnit& unit) override
    {
        const auto* lv2 = dynamic_cast<const LV2EffectUnit*>(&unit);
        return lv2 ? QString::fromStdString(unshownToolkit(lv2->plugin())) : QString();
    }

    std::unique_ptr<EffectWindow> open(EffectUnit& unit, const QString& title, Edited edited) override
    {
        auto* lv2 = dynamic_cast<LV2EffectUnit*>(&unit);
        if (!lv2 || !lv2->instanceHandle())
            return nullptr;
        // Chooses again instead of relying on an earlier hasWindow(), so open() can be called by
        // itself and returns null when there is no usable UI.
        const UIChoice ui = chooseUI(lv2->plugin());
        if (ui.uri.empty())
            return nullptr;
        auto window = std::make_unique<LV2Window>(*lv2, std::move(edited));
        // On failure the unique_ptr destroys the half-built window, which releases whatever
        // start() had created.
        if (!window->start(ui, title))
            return nullptr;
        return window;
    }
};

} // namespace

EffectWindowHost& lv2WindowHost()
{
    static LV2WindowHost host;
    return host;
}

} // namespace sorv
