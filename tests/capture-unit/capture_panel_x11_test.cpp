// The real panel: SorvAU's plug-in and its X11 UI loaded from the bundle, on an Xvfb display of
// our own, clicked like a user would, with screenshots of what it drew.
#include "support/missing_server.h"
#include "support/patience.h"
#include "support/screenshots_folder.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace sorv::capture {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Ports, as the bundle's Turtle lists them.
enum : uint32_t {
    inLeft,
    inRight,
    outLeft,
    outRight,
    record,
    send,
    clear,
    armed,
    sending,
    sendResult,
    head,
    portCount
};

struct Pixel {
    int r, g, b;
};

class PanelOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sorv::test::XvfbServer::installed())
            SORV_MISSING_SERVER("Xvfb missing (Debian package xvfb)");
        xvfb_ = std::make_unique<sorv::test::XvfbServer>();
        ASSERT_FALSE(xvfb_->display().empty());
        ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
        ::setenv("SORV_CAPTURE_GROUP_DIR", (dir_.str() + "/group").c_str(), 1);

        library_ =
            ::dlopen((std::string(SORV_CAPTURE_LV2_DIR) + "/SorvAU.lv2/sorv_au.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        auto pluginEntry = reinterpret_cast<LV2_Descriptor_Function>(::dlsym(library_, "lv2_descriptor"));
        auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction>(::dlsym(library_, "lv2ui_descriptor"));
        ASSERT_TRUE(pluginEntry && uiEntry);
        plugin_ = pluginEntry(0);
        ui_ = uiEntry(0);
        ASSERT_STREQ(ui_->URI, "urn:sorv:SorvAU#panel");

        const LV2_Feature* none[] = {nullptr};
        handle_ = plugin_->instantiate(plugin_, 48000, "", none);
        ASSERT_NE(handle_, nullptr);
        for (uint32_t p = 0; p < portCount; ++p)
            plugin_->connect_port(handle_, p, p < 4 ? audio_[p].data() : &controls_[p]);
        plugin_->activate(handle_);

        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 480, 320, 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);

        LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, handle_};
        LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent_))};
        LV2_Feature idle{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* features[] = {&instanceAccess, &parent, &idle, nullptr};
        LV2UI_Widget widget = nullptr;
        uiHandle_ = ui_->instantiate(ui_, "urn:sorv:SorvAU", "", &PanelOnXvfb::writePort, this, &widget, features);
        ASSERT_NE(uiHandle_, nullptr);
        window_ = Window(reinterpret_cast<uintptr_t>(widget));
        idle_ = static_cast<const LV2UI_Idle_Interface*>(ui_->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle_, nullptr);
    }

    void TearDown() override
    {
        if (uiHandle_)
            ui_->cleanup(uiHandle_);
        if (handle_) {
            plugin_->deactivate(handle_);
            plugin_->cleanup(handle_);
        }
        if (display_)
            XCloseDisplay(display_);
        if (library_)
            ::dlclose(library_);
        ::unsetenv("SORV_CAPTURE_GROUP_DIR");
    }

    // As a host does: a control value the panel writes lands on the plug-in's port before the
    // next run, and the host remembers it (for its own controls and automation).
    static void writePort(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                          const void* buffer)
    {
        auto* self = static_cast<PanelOnXvfb*>(controller);
        ASSERT_EQ(protocol, 0u) << "float protocol";
        ASSERT_EQ(size, sizeof(float));
        ASSERT_LT(port, uint32_t(portCount));
        const float value = *static_cast<const float*>(buffer);
        self->controls_[port] = value;
        self->writes_.push_back({port, value});
    }

    // Renders `seconds` of a swelling two-tone signal in 256-frame blocks, letting the panel idle.
    void render(double seconds, float level)
    {
        const int blocks = int(seconds * 48000 / 256);
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < 256; ++i) {
                const double t = double(phase_++) / 48000.0;
                const double swell = 0.35 + 0.65 * std::fabs(std::sin(t * 1.3));
                audio_[inLeft][size_t(i)] = float(level * swell * std::sin(t * 2 * M_PI * 220));
                audio_[inRight][size_t(i)] = float(level * swell * std::sin(t * 2 * M_PI * 330));
            }
            plugin_->run(handle_, 256);
            if (b % 16 == 0)
                idle_->idle(uiHandle_);
        }
    }
    // One block of `level` of the signal in roughly real time, so the panel polls and draws meanwhile.
    void step(float level)
    {
        render(256.0 / 48000.0, level);
        idle_->idle(uiHandle_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void live(double seconds, float level)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until)
            step(level);
    }
    // Plays silence (or `level`) in real time until `done` holds; false when it never did.
    bool liveUntil(const std::function<bool()>& done, float level = 0.0f)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(sorv::test::kPatienceMs);
        while (!done()) {
            if (Clock::now() >= until)
                return false;
            step(level);
        }
        return true;
    }
    // Clicks, and plays on until the panel has `handled` it (the X server hands the panel the
    // click in its own time).
    bool click(int x, int y, const std::function<bool()>& handled)
    {
        sorv::test::sendClick(display_, window_, x, y);
        return liveUntil(handled);
    }
    // A click of a button that writes a control through the host.
    bool clickWriting(int x, int y)
    {
        const std::size_t before = writes_.size();
        return click(x, y, [&] { return writes_.size() > before; });
    }
    // A click on the 15 s strip (x 14-466) where it shows `seconds`: the head moves there.
    bool clickSeekingTo(int seconds)
    {
        return click(14 + 452 * seconds / 15, 120, [&] { return std::abs(controls_[head] - seconds) < 0.1; });
    }
    // The panel's window as the X server has it.
    std::vector<Pixel> grab()
    {
        XSync(display_, False);
        XImage* image = XGetImage(display_, window_, 0, 0, 480, 320, AllPlanes, ZPixmap);
        std::vector<Pixel> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.push_back({int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)});
            }
        XDestroyImage(image);
        return pixels;
    }
    // Plays silence until the panel's window `shows` what is asked of it (the last picture
    // otherwise), and saves that picture as a PNG in <build>/screenshots.
    std::vector<Pixel> screenshotShowing(const std::string& name, const std::function<bool(const std::vector<Pixel>&)>& shows)
    {
        std::vector<Pixel> pixels;
        liveUntil([&] {
            pixels = grab();
            return !pixels.empty() && shows(pixels);
        });
        if (pixels.empty())
            return pixels;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 480, 320);
        auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const Pixel& p = pixels[size_t(y * 480 + x)];
                *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = uint32_t(p.r << 16 | p.g << 8 | p.b);
            }
        cairo_surface_mark_dirty(surface);
        const fs::path folder = sorv::test::screenshotsPath().toStdString();
        cairo_surface_write_to_png(surface, (folder / name).c_str());
        cairo_surface_destroy(surface);
        return pixels;
    }
    static Pixel at(const std::vector<Pixel>& pixels, int x, int y) { return pixels[size_t(y * 480 + x)]; }
    static bool near(Pixel p, double r, double g, double b)
    {
        return std::abs(p.r - r * 255) <= 3 && std::abs(p.g - g * 255) <= 3 && std::abs(p.b - b * 255) <= 3;
    }
    static int countNear(const std::vector<Pixel>& pixels, double r, double g, double b)
    {
        int count = 0;
        for (const Pixel& p : pixels)
            count += near(p, r, g, b);
        return count;
    }
    // Whether the panel draws its arm button armed (REC, in danger): what its last poll of the
    // recorder found.
    static bool armShownArmed(const std::vector<Pixel>& pixels)
    {
        int danger = 0;
        for (int y = 238; y <= 282; ++y)
            for (int x = 14; x <= 110; ++x)
                danger += near(at(pixels, x, y), 0.92, 0.26, 0.30);
        return danger > 20;
    }
    // Plays silence until the panel shows the arm button `armed` or not.
    bool untilArmShown(bool armed)
    {
        return liveUntil([&] {
            const std::vector<Pixel> pixels = grab();
            return !pixels.empty() && armShownArmed(pixels) == armed;
        });
    }

    sorv::test::TempDir dir_;
    std::unique_ptr<sorv::test::XvfbServer> xvfb_;
    void* library_ = nullptr;
    const LV2_Descriptor* plugin_ = nullptr;
    const LV2UI_Descriptor* ui_ = nullptr;
    LV2_Handle handle_ = nullptr;
    LV2UI_Handle uiHandle_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    Display* display_ = nullptr;
    Window parent_ = 0;
    Window window_ = 0;
    std::array<std::array<float, 256>, 4> audio_{};
    std::array<float, portCount> controls_{};
    std::vector<std::pair<uint32_t, float>> writes_;
    int64_t phase_ = 0;
};

TEST_F(PanelOnXvfb, DrawsTakesAndAnswersClicks)
{
    // Layout of the 480 × 320 panel: strip (14, 38)-(466, 228); row at y 238-282 with arm at
    // x 14-110, send at 316-400 and clear at 410-466.
    constexpr int rowY = 260, armX = 60, sendX = 358, clearX = 438;

    const auto drawn = [](const std::vector<Pixel>& p) { return near(at(p, 3, 3), 0.05, 0.07, 0.09); };
    auto empty = screenshotShowing("capture-panel-empty.png", drawn);
    ASSERT_FALSE(empty.empty());
    EXPECT_TRUE(near(at(empty, 3, 3), 0.05, 0.07, 0.09)) << "panel background";
    EXPECT_TRUE(near(at(empty, 200, 100), 0.04, 0.06, 0.08)) << "strip background";

    ASSERT_TRUE(clickWriting(armX, rowY)) << "ARM wrote nothing";
    EXPECT_EQ(writes_, (std::vector<std::pair<uint32_t, float>>{{record, 1.0f}})) << "ARM sets record through the host";
    EXPECT_TRUE(liveUntil([&] { return controls_[armed] == 1.0f; })) << "ARM reaches the render thread";
    render(4.0, 0.8f); // take 0
    controls_[record] = 0.0f;
    render(0.2, 0.8f);
    ASSERT_TRUE(clickSeekingTo(2)) << "the head at " << controls_[head] << " s";
    controls_[record] = 1.0f;
    render(3.0, 0.5f); // take 1, overdubbing the end of take 0
    controls_[record] = 0.0f;
    render(0.1, 0.0f);
    ASSERT_TRUE(clickSeekingTo(7)) << "the head at " << controls_[head] << " s";
    // The panel's arm toggles what it last saw of the recorder: it has seen take 1 end.
    ASSERT_TRUE(untilArmShown(false)) << "the panel shows the host's disarm nowhere";
    ASSERT_TRUE(clickWriting(armX, rowY)); // take 2, still recording in the screenshot
    render(2.5, 0.9f);
    live(0.3, 0.9f);
    EXPECT_EQ(controls_[armed], 1.0f);
    // Once the panel has polled the takes: the last one's colour is on the strip.
    auto recording = screenshotShowing("capture-panel.png", [](const std::vector<Pixel>& p) {
        return countNear(p, 0.268, 0.117, 0.191) > 1000;
    });
    EXPECT_GT(countNear(recording, 0.92, 0.26, 0.30), 100) << "REC box, head and top meter segments in danger";
    EXPECT_GT(countNear(recording, 0.18, 0.78, 0.72), 100) << "lit meter segments in teal";
    EXPECT_GT(countNear(recording, 0.082, 0.276, 0.272), 1000) << "take 0 filled in teal";
    EXPECT_GT(countNear(recording, 0.268, 0.117, 0.191), 1000) << "take 2 filled in the second overdub colour";

    ASSERT_TRUE(clickWriting(armX, rowY)) << "REC wrote nothing";
    EXPECT_EQ(controls_[record], 0.0f) << "REC clears record through the host";
    EXPECT_TRUE(liveUntil([&] { return controls_[armed] == 0.0f; })) << "REC reaches the render thread";
    // SEND is taken only once the panel has seen the recorder disarmed.
    ASSERT_TRUE(untilArmShown(false)) << "the panel shows the disarm nowhere";
    ASSERT_TRUE(click(sendX, rowY, [&] { return controls_[sendResult] == 1.0f; })) << "SEND wrote no capture";
    // The sent flash lasts a while: it is on the panel once the panel has polled the result.
    auto sent = screenshotShowing("capture-panel-sent.png", [](const std::vector<Pixel>& p) {
        return countNear(p, 0.18, 0.78, 0.72) > 100;
    });
    EXPECT_GT(countNear(sent, 0.18, 0.78, 0.72), 100) << "the sent flash and the head in teal";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.str() + "/group/sorv-captures"), fs::directory_iterator()), 1);

    EXPECT_TRUE(click(clearX, rowY, [&] { return controls_[head] == 0.0f; })) << "CLR emptied the tape";
}

} // namespace
} // namespace sorv::capture
