#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tv {

// Which of SDL's render drivers a window draws with, and why (for the log).
struct RendererChoice {
    std::string driver;  // an SDL render driver name, such as "opengl" or "software"
    std::string reason;
};

// Whether a GL renderer string names a rasteriser that runs on the processor
// (Mesa's llvmpipe and softpipe, SwiftShader, Windows' and Apple's fallbacks).
bool isSoftwareRasteriser(std::string_view glRenderer);

// requested: the player's --renderer ("auto" or empty: choose); hint: SDL_RENDER_DRIVER
// (empty when unset); accelerated: the first accelerated driver SDL has ("" if none);
// probeGl: the GL renderer string of that driver, asked only when the choice needs it.
// An accelerated driver that turns out to run GL on the processor loses to SDL's own
// software renderer, which draws the same frame for a quarter of the work.
RendererChoice chooseRenderer(std::string_view requested, std::string_view hint, std::string_view accelerated,
                              const std::function<std::string()>& probeGl);

}  // namespace tv
