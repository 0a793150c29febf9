/*
 * Checks how a render driver is picked and how a software rasteriser is recognised from its GL
 * renderer string. The first test feeds known strings to the recogniser. The second runs the whole
 * choice with a counting probe in place of a real GL context, and looks at the driver, the stated
 * reason and whether the probe was called.
 */
#include <gtest/gtest.h>

#include "platform/RendererChoice.hpp"

namespace {

TEST(RendererChoice, SoftwareRasterisersAreToldFromGpusByTheirGlRendererString) {
    struct Case {
        const char* gl;
        bool software;
    };
    // The names overlap, so one word does not settle it: zink counts as software because of the
    // llvmpipe inside its brackets, while the radeonsi string mentions LLVM and is still a GPU.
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
        const char* gl;  // what the GL probe reports; nullptr: it must not be asked
        const char* driver;
        const char* because;  // a piece of the reason
    };
    // A named request beats the environment's hint, and the hint beats the probe. Only the GL
    // drivers are probed: direct3d11 is taken as it is, and an empty accelerated name gives
    // software at once. An empty probe result means that no GL context could be made, which also
    // ends in software.
    const Case cases[] = {
        {"", "", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
        {"", "", "opengles2", "softpipe", "software", "software rasteriser"},
        {"", "", "opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "opengl", "Intel"},
        {"", "", "opengl", "", "software", "cannot start a GL context"},
        {"", "", "direct3d11", nullptr, "direct3d11", "accelerated"},
        {"", "", "", nullptr, "software", "no accelerated renderer"},
        {"auto", "", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
        {"", "opengl", "opengl", nullptr, "opengl", "SDL_RENDER_DRIVER=opengl"},
        {"opengles2", "", "opengl", nullptr, "opengles2", "--renderer opengles2"},
        {"software", "opengl", "opengl", nullptr, "software", "--renderer software"},
        // --renderer auto chooses even where the environment names a driver.
        {"auto", "opengl", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", "software", "llvmpipe"},
    };
    for (const Case& c : cases) {
        int probes = 0;
        const tv::RendererChoice got = tv::chooseRenderer(c.requested, c.hint, c.accelerated, [&] {
            // Counting the calls exposes a probe made where none is allowed, which the returned
            // string alone would not show.
            ++probes;
            return std::string(c.gl ? c.gl : "");
        });
        const std::string what = std::string(c.requested) + "|" + c.hint + "|" + c.accelerated;
        EXPECT_EQ(got.driver, c.driver) << what;
        // Only a piece of the reason is compared, so its wording may change around that piece.
        EXPECT_NE(got.reason.find(c.because), std::string::npos) << what << ": " << got.reason;
        // An empty gl string still expects one probe; only nullptr expects none.
        EXPECT_EQ(probes, c.gl ? 1 : 0) << what;
    }
}

}  // namespace
