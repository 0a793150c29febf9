#pragma once
#include <memory>
#include <string>

#include "backends/Backend.hpp"

namespace tv {

class Log;
class SdlRenderer;

// No window and no sound: the caller runs frames of a fixed length. It draws into
// memory only when asked to (for a screenshot), else the engine skips drawing.
class HeadlessBackend final : public Backend {
public:
    // With a window size (both above 0) the drawing is of that window, the game's
    // screen letterboxed into it as a real window would show it.
    HeadlessBackend(int screenWidth, int screenHeight, bool draw, Log* log = nullptr, int windowWidth = 0,
                    int windowHeight = 0);
    ~HeadlessBackend() override;

    bool poll(Input&) override { return true; }
    double frameSeconds() override { return frameSeconds_; }
    void setFrameSeconds(double s) { frameSeconds_ = s; }
    Renderer* renderer() override;
    AudioDevice* audio() override { return nullptr; }

    SdlRenderer* offscreen() const { return renderer_.get(); }

private:
    std::unique_ptr<SdlRenderer> renderer_;
    double frameSeconds_ = 1.0 / 60.0;
};

}  // namespace tv
