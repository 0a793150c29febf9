#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/Backend.hpp"
#include "world/Math.hpp"

struct SDL_Window;
struct _SDL_GameController;
union SDL_Event;

namespace tv {

class Log;
class Store;
class DeferredAudioDevice;
class SdlRenderer;

struct SdlBackendConfig {
    int screenWidth = 1080;  // the game's pixels
    int screenHeight = 1920;
    int windowWidth = 540;  // the window's, at start; the player may resize it
    int windowHeight = 960;
    std::string title = "Tolvane";
    bool keepLastFrame = false;  // for a screenshot at the end
    bool sound = true;
    // An SDL render driver by name ("software", "opengl", ...); empty or "auto": chosen
    // at start (SDL_RENDER_DRIVER, then the machine's own).
    std::string renderer;
    Log* log = nullptr;
    // Where the GL probe's answer is remembered, so later starts on this machine skip
    // loading the GL driver (asked again after a reboot, on another display or GPU set-up,
    // or with --renderer auto).
    Store* store = nullptr;
    // A program and its fixed arguments that answer the GL question in a process of
    // their own (SdlGlProbe::answer()), so this one never loads a GL driver it does not
    // draw with; empty: asked in this process.
    std::vector<std::string> glProbe;
};

// The desktop: a resizable portrait window, the mouse as finger 0, touch screens'
// fingers as 1 and up, Escape (or a controller's B or Back) as the phone's back key,
// and the game's keys from the keyboard and from game controllers, plugged in at any
// time.
class SdlBackend final : public Backend {
public:
    // What a start with no display says; the program exits on it as on a bad option.
    static constexpr const char* kNoDisplay = "no display to open a window on: set DISPLAY, or use --headless";
    // Null, with the reason in error, when there is no window to be had; noDisplay is
    // set when the reason is that there is no display at all.
    static std::unique_ptr<SdlBackend> create(const SdlBackendConfig& config, std::string* error = nullptr,
                                              bool* noDisplay = nullptr);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool poll(Input& input) override;
    double frameSeconds() override { return frameSeconds_; }
    Renderer* renderer() override;
    AudioDevice* audio() override;
    bool takeFocusLost() override;

    // Why name is no renderer this SDL has, naming those it has; empty when it is one,
    // empty or "auto".
    static std::string unknownRenderer(const std::string& name);

    SDL_Window* window() const { return window_; }
    SdlRenderer* sdlRenderer() const { return renderer_.get(); }

    // Controllers open now.
    std::size_t controllerCount() const { return pads_.size(); }
    // Rumbles every controller that can.
    void vibrate(int milliseconds, float strength) override;
    float pointsPerPixel() const override;
    // One event as poll() would see it (tests feed events through here).
    void handle(const SDL_Event& e, Input& input);

private:
    // The parts of handle: keys and controllers, the window, the mouse as finger 0,
    // and touch fingers from 1 up.
    void handleKeysAndPads(const SDL_Event& e, Input& input);
    void handleWindow(const SDL_Event& e, Input& input);
    void handleMouse(const SDL_Event& e, Input& input);
    void handleFinger(const SDL_Event& e, Input& input);
    explicit SdlBackend(const SdlBackendConfig& config);
    int fingerSlot(std::int64_t sdlFinger, bool create);

    SdlBackendConfig config_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<DeferredAudioDevice> audio_;  // opened at the first sound
    std::uint64_t lastCounter_ = 0;
    double frameSeconds_ = 1.0 / 60.0;
    // Holding the loop to 60 frames a second ourselves, when vsync does not.
    bool pace_ = false;
    double refreshSeconds_ = 1.0 / 60.0;
    int fastFrames_ = 0;
    bool quit_ = false;
    bool focusLost_ = false;
    bool onGameScreen(Vec2 p) const;
    bool mouseDown_ = false;
    bool controllers_ = false;  // SDL's game-controller part started
    std::vector<_SDL_GameController*> pads_;
    // Touch-screen fingers by SDL id; a slot's index + 1 is the engine's finger id.
    static constexpr int kFingers = 10;
    std::int64_t fingers_[kFingers] = {};
    bool fingerUsed_[kFingers] = {};
};

}  // namespace tv
