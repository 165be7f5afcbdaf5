/*
 * Runs a table of environments, displays and OpenGL renderers through SceneGraphChoice and checks
 * the outcome it settles on. Lambdas stand in for the outside world and count their calls, so the
 * rows also pin the timing: the renderer is asked for while the choice is constructed, its answer
 * is fetched in settle(), and a second settle() repeats the outcome without fetching or switching
 * again.
 */
#include "platform/graphics/scene_graph_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace sorv {
namespace {

constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* kIntel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";

TEST(SceneGraphChoice, UsersChoiceThenGpuDisplayThenEmulatedGpuThenQtsDefault)
{
    using Outcome = SceneGraphChoice::Outcome;
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        bool gpuDisplay;
        std::optional<std::string> renderer;
        Outcome outcome;
        // Whether constructing the choice asks for the renderer. False where the environment or a
        // GPU display decides alone, so such a row can name llvmpipe and still not end in
        // software.
        bool asked;
        bool software;
    } cases[] = {
        {"the user's scene graph wins over llvmpipe", {{"QT_QUICK_BACKEND", "software"}}, false, kLlvmpipe,
         Outcome::usersChoice, false, false},
        {"the user's graphics API wins over llvmpipe", {{"QSG_RHI_BACKEND", "opengl"}}, false, kLlvmpipe,
         Outcome::usersChoice, false, false},
        {"the user's choice wins over a GPU display", {{"QT_QUICK_BACKEND", "software"}}, true, kIntel,
         Outcome::usersChoice, false, false},
        {"an empty variable is no choice", {{"QT_QUICK_BACKEND", ""}}, false, kLlvmpipe, Outcome::software, true,
         true},
        {"a display that renders on a GPU is not asked", {}, true, kLlvmpipe, Outcome::gpu, false, false},
        {"llvmpipe", {}, false, kLlvmpipe, Outcome::software, true, true},
        {"SwiftShader", {}, false, std::string("Google SwiftShader"), Outcome::software, true, true},
        {"a GPU", {}, false, std::string(kIntel), Outcome::gpu, true, false},
        {"no OpenGL", {}, false, std::nullopt, Outcome::noOpenGL, true, false},
    };
    for (const auto& c : cases) {
        int asked = 0;
        int answered = 0;
        int software = 0;
        SceneGraphChoice::Services services;
        // An unset variable reads as an empty string, just like one set to nothing; the row with
        // an empty QT_QUICK_BACKEND expects the renderer to decide.
        services.environment = [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        services.displayRendersOnGpu = [&] { return c.gpuDisplay; };
        // Two steps with a counter each: the outer call starts the question, the returned function
        // delivers the answer.
        services.askOpenGLRenderer = [&] {
            ++asked;
            return [&] {
                ++answered;
                return c.renderer;
            };
        };
        services.useSoftware = [&] { ++software; };

        SceneGraphChoice choice(services);
        // Asked when made, answered only when settled.
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(answered, 0) << c.name;
        const SceneGraphChoice::Result result = choice.settle();
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(software, c.software ? 1 : 0) << c.name << ": software scene graph set";
        if (c.asked) {
            // The detail has to name the renderer that decided, or say "no OpenGL" when there was
            // none.
            EXPECT_NE(result.detail.find(c.renderer.value_or("no OpenGL")), std::string::npos)
                << c.name << ": " << result.detail;
        }
        // Settled once.
        EXPECT_EQ(choice.settle().outcome, c.outcome) << c.name;
        EXPECT_EQ(answered, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(software, c.software ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace sorv
