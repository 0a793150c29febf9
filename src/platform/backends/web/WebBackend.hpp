#pragma once
#include <memory>

#include "backends/Backend.hpp"

namespace tv {

class WebAudioDevice;
class WebRenderer;

// The browser: the page's canvas, its pointer events and WebAudio. The page drives
// the frames (at most 60 a second, whatever the display's rate) and reports each
// finger event in game pixels as it comes, so poll has nothing left to do.
class WebBackend final : public Backend {
public:
    WebBackend(int screenWidth, int screenHeight, bool draw, bool keepFrame, bool sound);
    ~WebBackend() override;

    bool poll(Input&) override { return true; }
    double frameSeconds() override { return frameSeconds_; }
    void setFrameSeconds(double s) { frameSeconds_ = s; }
    Renderer* renderer() override;
    AudioDevice* audio() override;
    bool takeFocusLost() override;
    // navigator.vibrate, where the browser has it (it has no strengths).
    void vibrate(int milliseconds, float strength) override;
    // The page was hidden or left (a switched tab, a locked phone).
    void reportHidden() { focusLost_ = true; }
    // The page's fonts arrived: texts are drawn again in them.
    void reportFontsChanged();

private:
    std::unique_ptr<WebRenderer> renderer_;
    std::unique_ptr<WebAudioDevice> audio_;
    double frameSeconds_ = 1.0 / 60.0;
    bool focusLost_ = false;
};

}  // namespace tv
