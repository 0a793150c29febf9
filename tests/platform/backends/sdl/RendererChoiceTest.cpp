#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/backends/sdl/RendererChoice.hpp"

namespace {

TEST(RendererChoice, SoftwareRasterisersAreToldFromGpusByTheirGlRendererString) {
    struct Case {
        const char* gl;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Software Rasterizer", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        // radeonsi names the LLVM it compiles shaders with; it is a GPU all the same.
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"Apple M1", false},
        {"Mali-G78", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tv::isSoftwareRasteriser(c.gl), c.software) << c.gl;
}

TEST(RendererChoice, OverridesWinAndOtherwiseTheReportedRendererDecides) {
    struct Case {
        const char* requested;
        const char* hint;
        const char* accelerated;
        bool gpu;        // a GPU device node is there
        const char* gl;  // what the GL probe reports; nullptr: it must not be asked
        const char* driver;
        const char* because;  // a piece of the reason
    };
    const Case cases[] = {
        {"", "", "opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
        {"", "", "opengles2", true, "softpipe", "software", "software rasteriser"},
        {"", "", "opengl", true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "opengl", "Intel"},
        {"", "", "opengl", true, "", "software", "cannot start a GL context"},
        {"", "", "direct3d11", true, nullptr, "direct3d11", "accelerated"},
        {"", "", "", true, nullptr, "software", "no accelerated renderer"},
        {"auto", "", "opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
        {"", "opengl", "opengl", true, nullptr, "opengl", "SDL_RENDER_DRIVER=opengl"},
        {"opengles2", "", "opengl", true, nullptr, "opengles2", "--renderer opengles2"},
        {"software", "opengl", "opengl", true, nullptr, "software", "--renderer software"},
        // --renderer auto chooses even where the environment names a driver.
        {"auto", "opengl", "opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
        // No render node: GL could only run on the processor, and nothing is asked, auto or not.
        {"", "", "opengl", false, nullptr, "software", "no GPU device"},
        {"auto", "", "opengles2", false, nullptr, "software", "no GPU device"},
        {"opengl", "", "opengl", false, nullptr, "opengl", "--renderer opengl"},
    };
    for (const Case& c : cases) {
        int probes = 0;
        const tv::RendererChoice got = tv::chooseRenderer(c.requested, c.hint, c.accelerated, c.gpu, [&] {
            ++probes;
            return std::string(c.gl ? c.gl : "");
        });
        const std::string what = std::string(c.requested) + "|" + c.hint + "|" + c.accelerated;
        EXPECT_EQ(got.driver, c.driver) << what;
        EXPECT_NE(got.reason.find(c.because), std::string::npos) << what << ": " << got.reason;
        EXPECT_EQ(probes, c.gl ? 1 : 0) << what;
    }
}

}  // namespace

namespace {

// A remembered GL answer holds only for the boot, display, GPUs and GL-choosing
// variables it was asked under; one read back from a damaged or edited store is not used.
TEST(RendererChoice, ARememberedGlAnswerHoldsOnlyForItsSetUpAndOnlyAsText) {
    using Env = std::map<std::string, std::string>;
    const Env base = {{"DISPLAY", ":0"}, {"HOME", "/home/ana"}};
    auto key = [](const char* boot, const char* video, const char* gpus, const Env& env) {
        return tv::glAnswerKey(boot, video, gpus, [&](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
    };
    const std::string kept = tv::keptGlAnswer(key("b1", "x11", "", base), "llvmpipe (LLVM 15.0.6, 256 bits)");
    auto with = [&](const char* name, const char* value) {
        Env env = base;
        env[name] = value;
        return env;
    };
    struct Case {
        const char* what;
        std::string key;
        bool holds;
    };
    const Case cases[] = {
        {"the same start", key("b1", "x11", "", base), true},
        {"a variable GL does not read", key("b1", "x11", "", with("HOME", "/home/bob")), true},
        {"after a reboot", key("b2", "x11", "", base), false},
        {"on Wayland", key("b1", "wayland", "", base), false},
        {"another display", key("b1", "x11", "", with("DISPLAY", ":1")), false},
        {"a GPU driver started", key("b1", "x11", "card0,renderD128,", base), false},
        {"Mesa forced to software", key("b1", "x11", "", with("LIBGL_ALWAYS_SOFTWARE", "1")), false},
        {"another Gallium driver", key("b1", "x11", "", with("GALLIUM_DRIVER", "softpipe")), false},
        {"another GL vendor", key("b1", "x11", "", with("__GLX_VENDOR_LIBRARY_NAME", "nvidia")), false},
        {"the other GPU", key("b1", "x11", "", with("DRI_PRIME", "1")), false},
    };
    for (const Case& c : cases) EXPECT_EQ(tv::rememberedGlAnswer(kept, c.key).has_value(), c.holds) << c.what;
    EXPECT_EQ(tv::rememberedGlAnswer(kept, key("b1", "x11", "", base)), "llvmpipe (LLVM 15.0.6, 256 bits)");
    // Without a boot id nothing is kept, as the answer could outlive a new driver.
    EXPECT_EQ(key("", "x11", "", base), "");
    // The first start after a boot is told before SDL's video starts, by the boot alone.
    EXPECT_TRUE(tv::keptForBoot(kept, "b1"));
    EXPECT_FALSE(tv::keptForBoot(kept, "b"));
    EXPECT_FALSE(tv::keptForBoot(kept, ""));

    const std::string k = key("b1", "x11", "", base);
    const Case stored[] = {
        {"GL could not start", tv::keptGlAnswer(k, ""), true},
        {"a GPU", tv::keptGlAnswer(k, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"), true},
        {"nothing kept", "", false},
        {"the key alone", k, false},
        {"no line break after the key", k + "llvmpipe", false},
        {"a shorter key", k.substr(0, k.size() - 1) + "\nllvmpipe", false},
        {"two lines", tv::keptGlAnswer(k, "llvmpipe\nsoftpipe"), false},
        {"a NUL", tv::keptGlAnswer(k, std::string("llvm\0pipe", 9)), false},
        {"far too long", tv::keptGlAnswer(k, std::string(300, 'x')), false},
    };
    for (const Case& c : stored) EXPECT_EQ(tv::rememberedGlAnswer(c.key, k).has_value(), c.holds) << c.what;
}

}  // namespace
