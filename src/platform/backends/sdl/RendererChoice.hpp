#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Which of SDL's render drivers a window draws with, and why (for the log).
struct RendererChoice {
    std::string driver;  // an SDL render driver name, such as "opengl" or "software"
    std::string reason;
    std::string gl;  // the GL renderer string the choice was made on; empty when GL was not asked
};

// Whether a GL renderer string names a rasteriser that runs on the processor
// (Mesa's llvmpipe and softpipe, SwiftShader, Windows' and Apple's fallbacks).
bool isSoftwareRasteriser(std::string_view glRenderer);

// Whether an SDL render driver draws with OpenGL or OpenGL ES.
bool isGlDriver(std::string_view driver);

// requested: the player's --renderer ("auto" or empty: choose); hint: SDL_RENDER_DRIVER
// (empty when unset); accelerated: the first accelerated driver SDL has ("" if none);
// gpuDevice: whether the machine has a GPU's device node at all; probeGl: the GL
// renderer string of that driver, asked only when the choice needs it. An accelerated
// driver that turns out to run GL on the processor loses to SDL's own software
// renderer, which draws the same frame for a quarter of the work; with no GPU device
// GL can only run on the processor, so nothing is asked.
RendererChoice chooseRenderer(std::string_view requested, std::string_view hint, std::string_view accelerated,
                              bool gpuDevice, const std::function<std::string()>& probeGl);

// What a remembered GL answer holds for: the boot (a new GPU driver usually comes with
// one), SDL's video driver, the display, the GPU device nodes present (a driver loaded
// since boot, a container given the GPU or not) and the variables that make the same
// machine's GL another driver. env reads a variable (null when unset). Empty, for
// keeping nothing, when the boot is not known.
std::string glAnswerKey(std::string_view bootId, std::string_view videoDriver, std::string_view gpuNodes,
                        const std::function<const char*(const char*)>& env);

// Whether a stored GL answer was kept during the boot named (for whatever set-up).
bool keptForBoot(std::string_view kept, std::string_view bootId);

// The stored form of a GL answer, and the answer read back from it: nothing when it was
// kept under another key or does not look like a GL renderer string (a damaged or
// edited store), so the driver is asked again.
std::string keptGlAnswer(std::string_view key, std::string_view gl);
std::optional<std::string> rememberedGlAnswer(std::string_view kept, std::string_view key);

// The line on which a process asked the GL question prints its answer (the GL renderer
// string; empty when no GL context could be made), and that answer read back from all
// the process printed, its driver's chatter included: nothing when there is no whole
// such line or it does not look like a GL renderer string.
inline constexpr std::string_view kGlAnswerLine = "gl-renderer:";
std::optional<std::string> glAnswerIn(std::string_view output);

}  // namespace tv
