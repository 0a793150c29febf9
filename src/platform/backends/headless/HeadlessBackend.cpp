/*
 * Sets up the optional offscreen renderer once, in the constructor; the rest of the backend only
 * hands it out.
 */
#include "backends/headless/HeadlessBackend.hpp"

#include <cstdio>

#include "backends/sdl/SdlRenderer.hpp"
#include "world/Log.hpp"

namespace tv {

HeadlessBackend::HeadlessBackend(int screenWidth, int screenHeight, bool draw, Log* log, int windowWidth,
                                 int windowHeight) {
    if (!draw) return;
    SdlRendererConfig rc;
    rc.log = log;
    std::string error;
    renderer_ = windowWidth > 0 && windowHeight > 0
                    ? SdlRenderer::offscreenWindow(screenWidth, screenHeight, windowWidth, windowHeight, rc, &error)
                    : SdlRenderer::offscreen(screenWidth, screenHeight, rc, &error);
    // Failure is reported but not fatal: renderer_ stays null, which callers of renderer() read as
    // nothing to draw.
    if (!renderer_) {
        if (log)
            log->error(error);
        else
            std::fprintf(stderr, "tolvane: error: %s\n", error.c_str());
    }
}

// Defined here because unique_ptr needs the complete SdlRenderer to delete it.
HeadlessBackend::~HeadlessBackend() = default;

Renderer* HeadlessBackend::renderer() { return renderer_.get(); }

}  // namespace tv
