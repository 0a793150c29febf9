#include "RendererChoice.hpp"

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

bool isGl(std::string_view driver) { return driver.starts_with("opengl"); }

}  // namespace

bool isSoftwareRasteriser(std::string_view glRenderer) {
    const std::string s = lower(glRenderer);
    return std::any_of(std::begin(kSoftwareRasterisers), std::end(kSoftwareRasterisers),
                       [&](const char* piece) { return s.find(piece) != std::string::npos; });
}

RendererChoice chooseRenderer(std::string_view requested, std::string_view hint, std::string_view accelerated,
                              const std::function<std::string()>& probeGl) {
    if (!requested.empty() && requested != "auto")
        return {std::string(requested), "--renderer " + std::string(requested) + " asks for it"};
    if (!hint.empty() && requested != "auto")
        return {std::string(hint), "SDL_RENDER_DRIVER=" + std::string(hint) + " asks for it"};
    if (accelerated.empty()) return {"software", "SDL has no accelerated renderer here"};
    const std::string drv(accelerated);
    if (!isGl(drv)) return {drv, drv + " is accelerated"};
    const std::string gl = probeGl ? probeGl() : std::string();
    if (gl.empty()) return {"software", drv + " cannot start a GL context here"};
    if (isSoftwareRasteriser(gl))
        return {"software", drv + " runs on " + gl + ", a software rasteriser; SDL's software renderer is faster"};
    return {drv, drv + " runs on " + gl};
}

}  // namespace tv
