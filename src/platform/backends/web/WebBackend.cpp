/*
 * Ties the page to the engine: it makes the renderer and sound device asked for, and hands out
 * null for one that was not.
 */
#include "backends/web/WebBackend.hpp"

#include "backends/web/WebAudioDevice.hpp"
#include "backends/web/WebRenderer.hpp"

// The page's side, in web/library.js.
extern "C" void tvw_vibrate(int milliseconds);

namespace tv {

WebBackend::WebBackend(int screenWidth, int screenHeight, bool draw, bool keepFrame, bool sound) {
    if (draw) renderer_ = std::make_unique<WebRenderer>(screenWidth, screenHeight, keepFrame);
    if (sound) audio_ = std::make_unique<WebAudioDevice>();
}

// Defined here because the header only declares the two owned classes, and unique_ptr needs them
// complete to delete them.
WebBackend::~WebBackend() = default;

Renderer* WebBackend::renderer() { return renderer_.get(); }

void WebBackend::reportFontsChanged() {
    if (renderer_) renderer_->forgetTexts();
}
AudioDevice* WebBackend::audio() { return audio_.get(); }

void WebBackend::vibrate(int milliseconds, float) { tvw_vibrate(milliseconds); }

// Reading clears the flag, so several reports before one call count once.
bool WebBackend::takeFocusLost() {
    const bool was = focusLost_;
    focusLost_ = false;
    return was;
}

}  // namespace tv
