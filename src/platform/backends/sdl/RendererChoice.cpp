#include "backends/sdl/RendererChoice.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace tv {

namespace {

// Lower-case pieces of the renderer strings of rasterisers that run on the processor.
// "llvmpipe" and not "llvm": radeonsi names the LLVM it compiles with.
const char* const kSoftwareRasterisers[] = {
    "llvmpipe",             // Mesa, also under zink and virgl's software fallbacks
    "softpipe",             // Mesa
    "swiftshader",          // Google, alone or under ANGLE
    "software rasterizer",  // Mesa's old swrast
    "basic render driver",  // Windows' WARP, also under Mesa's d3d12
    "gdi generic",          // Windows' OpenGL 1.1
    "apple software renderer",
};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Variables that make the same machine's GL another driver (Mesa's, the GL vendor
// library's, SDL's choice of GL library) or another display.
const char* const kGlVariables[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "LIBGL_ALWAYS_SOFTWARE",
    "GALLIUM_DRIVER",
    "MESA_LOADER_DRIVER_OVERRIDE",
    "DRI_PRIME",
    "__GLX_VENDOR_LIBRARY_NAME",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__NV_PRIME_RENDER_OFFLOAD",
    "LD_LIBRARY_PATH",
    "SDL_OPENGL_LIBRARY",
    "SDL_VIDEO_GL_DRIVER",
    "SDL_VIDEO_EGL_DRIVER",
    "SDL_VIDEO_X11_FORCE_EGL",
};

// GL renderer strings are a line of text well under this; anything else in the store
// was not written by us.
constexpr std::size_t kMaxGlAnswer = 256;

std::string bootPart(std::string_view bootId) { return "boot=" + std::string(bootId) + ";"; }

std::optional<std::string> glText(std::string_view gl) {
    if (gl.size() > kMaxGlAnswer) return std::nullopt;
    const bool text = std::all_of(gl.begin(), gl.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7f;
    });
    if (!text) return std::nullopt;
    return std::string(gl);
}

}  // namespace

bool isGlDriver(std::string_view driver) { return driver.starts_with("opengl"); }

bool isSoftwareRasteriser(std::string_view glRenderer) {
    const std::string s = lower(glRenderer);
    return std::any_of(std::begin(kSoftwareRasterisers), std::end(kSoftwareRasterisers),
                       [&](const char* piece) { return s.find(piece) != std::string::npos; });
}

RendererChoice chooseRenderer(std::string_view requested, std::string_view hint, std::string_view accelerated,
                              bool gpuDevice, const std::function<std::string()>& probeGl) {
    if (!requested.empty() && requested != "auto")
        return {std::string(requested), "--renderer " + std::string(requested) + " asks for it", ""};
    if (!hint.empty() && requested != "auto")
        return {std::string(hint), "SDL_RENDER_DRIVER=" + std::string(hint) + " asks for it", ""};
    if (accelerated.empty()) return {"software", "SDL has no accelerated renderer here", ""};
    const std::string drv(accelerated);
    if (!isGlDriver(drv)) return {drv, drv + " is accelerated", ""};
    if (!gpuDevice)
        return {"software",
                "there is no GPU device here (no render node in /dev/dri), so " + drv +
                    " would run on the processor; SDL's software renderer is faster",
                ""};
    const std::string gl = probeGl ? probeGl() : std::string();
    if (gl.empty()) return {"software", drv + " cannot start a GL context here", ""};
    if (isSoftwareRasteriser(gl))
        return {"software", drv + " runs on " + gl + ", a software rasteriser; SDL's software renderer is faster", gl};
    return {drv, drv + " runs on " + gl, gl};
}

std::string glAnswerKey(std::string_view bootId, std::string_view videoDriver, std::string_view gpuNodes,
                        const std::function<const char*(const char*)>& env) {
    // Without the boot an answer could outlive a new GPU driver: nothing is kept.
    if (bootId.empty()) return {};
    std::string key = bootPart(bootId) + "video=" + std::string(videoDriver) + ";gpus=" + std::string(gpuNodes);
    for (const char* name : kGlVariables)
        if (const char* value = env(name)) key += ";" + std::string(name) + "=" + value;
    return key;
}

bool keptForBoot(std::string_view kept, std::string_view bootId) {
    return !bootId.empty() && kept.starts_with(bootPart(bootId));
}

std::string keptGlAnswer(std::string_view key, std::string_view gl) {
    return std::string(key) + "\n" + std::string(gl);
}

std::optional<std::string> rememberedGlAnswer(std::string_view kept, std::string_view key) {
    if (kept.size() <= key.size() || !kept.starts_with(key) || kept[key.size()] != '\n') return std::nullopt;
    return glText(kept.substr(key.size() + 1));
}

std::optional<std::string> glAnswerIn(std::string_view output) {
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find('\n', at);
        if (end == std::string_view::npos) break;  // a line cut short by a crash is no answer
        const std::string_view line = output.substr(at, end - at);
        if (line.starts_with(kGlAnswerLine)) return glText(line.substr(kGlAnswerLine.size()));
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace tv
