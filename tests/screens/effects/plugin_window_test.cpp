// The plug-in's own window for real: the project's capture plug-in and its X11 panel, loaded into
// the chain from its bundle, shown through suil on an Xvfb display of the test's own and clicked
// like a user would.

#include "effects_fixture.h"
#include "screens/effects/fx_chain_sheet.h"
#include "screens/effects/fx_plugin_view.h"
#include "screens/effects/fx_plugin_windows.h"
#include "support/missing_server.h"
#include "support/screenshots_folder.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

using namespace sorv;
using namespace sorv::test;

namespace {

const QString kCapture = QStringLiteral("urn:sorv:SorvAU");
// The id of the parameter that the panel's ARM button sets. The same number is used to ask the
// chain for the value and to find the row in the view's list.
constexpr std::uint32_t kRecordPort = 4;

// Works from both ends: the chain and the view are called directly, while a separate X connection
// finds the windows by title and sends them events as another client would. The X server lives as
// long as the suite; the connection and the temporary folder are made anew for each test.
class PluginWindow : public EffectsTest {
protected:
    // Stays null when Xvfb is not installed, which is how SetUp knows that it cannot go on.
    static inline XvfbServer* xvfb = nullptr;

    // Before the first use of the LV2 world: the capture bundle on the path, a display to show on.
    static void SetUpTestSuite()
    {
        // The base goes first because the next line extends LV2_PATH. The variable must be set by
        // then, as a null from getenv may not be added to a std::string. The capture bundle's
        // folder is put in front of the folders already there.
        EffectsTest::SetUpTestSuite();
        ::setenv("LV2_PATH", (std::string(SORV_CAPTURE_LV2_DIR) + ":" + std::getenv("LV2_PATH")).c_str(), 1);
        if (!XvfbServer::installed())
            return;
        // DISPLAY is set for the whole process, so the plug-in's window and the test's own
        // connection end up on the same server.
        xvfb = new XvfbServer;
        ::setenv("DISPLAY", xvfb->display().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete xvfb;
        xvfb = nullptr;
    }

    PluginWindow() : EffectsTest(&lv2WindowHost()) {}

    void SetUp() override
    {
        if (!xvfb)
            SORV_MISSING_SERVER("Xvfb missing (Debian package xvfb)");
        ASSERT_FALSE(xvfb->display().empty());
        ::setenv("SORV_CAPTURE_GROUP_DIR", (dir.path() + "/group").toUtf8().constData(), 1);
        // A null name means the display in DISPLAY, so this has to come after the suite's setup.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        startEngine();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there may be no connection to
        // close.
        if (display)
            XCloseDisplay(display);
    }

    // The top-level window titled `title`, 0 when there is none.
    Window topLevel(const char* title)
    {
        // Looks only at direct children of the root window, which is where top-level windows are
        // as long as no window manager puts them into frames of its own.
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                // Windows without a name are passed over. Each name fetched belongs to the caller
                // and is freed in every round, the matching one included.
                if (XFetchName(display, children[i], &name) && name) {
                    if (std::string(name) == title)
                        found = children[i];
                    XFree(name);
                }
            }
            XFree(children);
        }
        return found;
    }
    Window firstChild(Window window)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window child = 0;
        // XQueryTree lists children from the bottom of the stack to the top, so this is the lowest
        // one. For a window without children the result stays 0.
        if (XQueryTree(display, window, &root, &parent, &children, &count) && count > 0)
            child = children[0];
        if (children)
            XFree(children);
        return child;
    }
    void shoot(Window window, const QString& name)
    {
        XWindowAttributes attributes{};
        // Sends what is still buffered and waits until the server has handled it, before the
        // window's size and pixels are read.
        XSync(display, False);
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        ASSERT_TRUE(image);
        // The low 24 bits of each pixel are taken as red, green and blue and made opaque:
        // 0x00336699 becomes 0xff336699. This fits displays with 8 bits per colour in that order.
        QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                shot.setPixel(x, y, QRgb(0xff000000u | (XGetPixel(image, x, y) & 0xffffffu)));
        XDestroyImage(image);
        shot.save(test::screenshotsPath() + "/" + name);
    }
    void renderBlocks(int n)
    {
        // A steady 0.1 on both inputs, not silence. The blocks are rendered on the calling thread,
        // so all n are done on return; 400 blocks make 102,400 frames.
        std::vector<float> in(256, 0.1f), outL(256), outR(256);
        for (int i = 0; i < n; ++i)
            device->render(in.data(), in.data(), outL.data(), outR.data(), 256);
    }

    TempDir dir;
    Display* display = nullptr;
};

TEST_F(PluginWindow, OpensInItsOwnWindowAndItsControlsReachTheRunningUnit)
{
    loadNow(0, kCapture);
    FXPluginView view(engine.get(), services.get(), 0);
    EXPECT_EQ(view.title(), "SORVAU");
    ASSERT_TRUE(view.windowAvailable());
    view.appear();
    ASSERT_TRUE(view.windowOpen()) << "opens on appearance";
    EXPECT_FALSE(view.params().isEmpty()) << "the sliders beside it";

    Window top = 0;
    // The view already reports an open window, but this connection may see it a little later, so
    // it is polled for.
    ASSERT_TRUE(waitUntil([&] { return (top = topLevel("SORVAU")) != 0; }, kWaitMs));
    const Window panel = firstChild(top);
    ASSERT_NE(panel, 0u) << "the plug-in's UI inside our window";
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, top, &attributes);
    EXPECT_EQ(attributes.width, 480) << "sized as the UI asked";
    EXPECT_EQ(attributes.height, 320);

    // ARM, in the panel's row at the bottom left.
    sendClick(display, panel, 60, 260);
    // The click travels through the X server to the panel and from there to the unit, so the value
    // does not change within sendClick.
    ASSERT_TRUE(waitUntil([&] { return chain().v2ParamValue(0, kRecordPort) == 1.0f; }, kWaitMs));
    const auto recordRow = std::find_if(view.params().begin(), view.params().end(), [](const QVariant& row) {
        return row.toMap()["id"].toInt() == int(kRecordPort);
    });
    ASSERT_NE(recordRow, view.params().end());
    EXPECT_EQ(recordRow->toMap()["value"].toDouble(), 1.0) << "its slider follows";
    renderBlocks(400);
    // The condition never holds, so this is a plain wait of 300 ms and its result is of no
    // interest.
    waitUntil([] { return false; }, 300); // the panel polls the recorder and draws
    shoot(top, "effects-plugin-window.png");

    // A second appearance of the view does not open a second window.
    view.appear();
    EXPECT_TRUE(view.windowOpen());

    // Clearing the slot with the window open closes the window before the unit goes.
    FXChainSheet sheet(engine.get(), services.get());
    // This sheet knows nothing of the view; they share only the engine and the services. The
    // window must be closed by the time clearSlot returns, as the next check does not wait.
    sheet.clearSlot(0);
    EXPECT_FALSE(view.windowOpen());
    XSync(display, False);
    EXPECT_EQ(topLevel("SORVAU"), 0u);
    renderBlocks(4);
}

TEST_F(PluginWindow, TheUserClosingTheWindowLeavesTheSlidersAndCanOpenAgain)
{
    loadNow(1, kCapture);
    FXPluginView view(engine.get(), services.get(), 1);
    view.appear();
    ASSERT_TRUE(view.windowOpen());
    Window top = 0;
    ASSERT_TRUE(waitUntil([&] { return (top = topLevel("SORVAU")) != 0; }, kWaitMs));

    // This is the message a window manager sends when the user clicks the close button. It only
    // asks: the window stays until the program that owns it acts.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = top;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window. The flush after it is needed because the wait below never touches this connection.
    XSendEvent(display, top, False, NoEventMask, &close);
    XFlush(display);
    ASSERT_TRUE(waitUntil([&] { return !view.windowOpen(); }, kWaitMs));
    EXPECT_TRUE(chain().isSlotLoaded(1));

    view.openWindow();
    EXPECT_TRUE(view.windowOpen());
    // Leaving the screen: the engine goes with the window still open.
    engine.reset();
    XSync(display, False);
    // The view is still alive here and is destroyed only after the engine, so the end of the
    // engine alone has to close the window, and the view must cope with having no engine.
    EXPECT_EQ(topLevel("SORVAU"), 0u);
}

} // namespace
