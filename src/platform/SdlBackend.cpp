#include "SdlBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "DeferredAudioDevice.hpp"
#include "Input.hpp"
#include "Log.hpp"
#include "RendererChoice.hpp"
#include "SdlAudioDevice.hpp"
#include "SdlRenderer.hpp"
#include "Store.hpp"

namespace tv {

namespace {

std::string driverNames() {
    std::string out;
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
        if (!out.empty()) out += ", ";
        out += info.name;
    }
    return out;
}

// The driver SDL would take for an accelerated window renderer: its first.
std::string firstAccelerated() {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED)) return info.name;
    }
    return {};
}

// The GL renderer string of the system's GL, read from a context on a hidden window of
// its own so the game's window never becomes a GL window when it is not drawn with GL.
std::string probeGlRenderer() {
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) return {};
    std::string out;
    if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const unsigned char* s = get(kGlRenderer)) out = reinterpret_cast<const char*>(s);
        SDL_GL_DeleteContext(c);
    }
    SDL_DestroyWindow(w);
    return out;
}

constexpr const char* kGlKey = "GlRenderer";

// What the remembered GL answer holds for: this boot (a new GPU driver comes with one)
// and this display.
std::string probeKey() {
    std::string key;
    std::ifstream boot("/proc/sys/kernel/random/boot_id");
    std::getline(boot, key);
    const char* video = SDL_GetCurrentVideoDriver();
    const char* parts[] = {video, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
    for (const char* part : parts) {
        key += '|';
        if (part) key += part;
    }
    return key;
}

RendererChoice pickRenderer(const std::string& requested, Log* log, Store* store) {
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    std::string asked = requested;
    if (!asked.empty() && asked != "auto" && SdlRenderer::driverIndex(asked) < 0) {
        if (log)
            log->error("there is no renderer named \"" + asked + "\" here (there are " + driverNames() +
                       "); choosing one instead");
        asked = "auto";
    }
    bool remembered = false;
    auto probe = [&] {
        const std::string key = probeKey() + "\n";
        if (store && asked != "auto") {
            const std::string kept = store->getString(kGlKey);
            if (kept.starts_with(key)) {
                remembered = true;
                return kept.substr(key.size());
            }
        }
        std::string gl = probeGlRenderer();
        if (store) store->setString(kGlKey, key + gl);
        return gl;
    };
    RendererChoice choice = chooseRenderer(asked, hint ? hint : "", firstAccelerated(), probe);
    if (remembered) choice.reason += "; remembered from an earlier start since boot, --renderer auto asks again";
    if (choice.driver == "software")
        // SDL would otherwise copy the software renderer's frame through a texture of
        // the accelerated renderer it just turned down; X shared memory costs far less.
        // SDL_FRAMEBUFFER_ACCELERATION set by the player still wins.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return choice;
}

// Keyboard keys and controller buttons as the game's keys.
struct KeyBinding {
    SDL_Keycode sdl;
    Key key;
};
constexpr KeyBinding kKeyboard[] = {
    {SDLK_1, Key::Digit1},      {SDLK_2, Key::Digit2},    {SDLK_3, Key::Digit3},      {SDLK_4, Key::Digit4},
    {SDLK_5, Key::Digit5},      {SDLK_6, Key::Digit6},    {SDLK_KP_1, Key::Digit1},   {SDLK_KP_2, Key::Digit2},
    {SDLK_KP_3, Key::Digit3},   {SDLK_KP_4, Key::Digit4}, {SDLK_KP_5, Key::Digit5},   {SDLK_KP_6, Key::Digit6},
    {SDLK_SPACE, Key::Fire},    {SDLK_RETURN, Key::Fire}, {SDLK_KP_ENTER, Key::Fire}, {SDLK_p, Key::Pause},
    {SDLK_LEFT, Key::Previous}, {SDLK_RIGHT, Key::Next},  {SDLK_ESCAPE, Key::Back},   {SDLK_AC_BACK, Key::Back},
};
struct PadBinding {
    Uint8 button;
    Key key;
};
constexpr PadBinding kController[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::Fire},
    {SDL_CONTROLLER_BUTTON_B, Key::Back},
    {SDL_CONTROLLER_BUTTON_BACK, Key::Back},
    {SDL_CONTROLLER_BUTTON_START, Key::Pause},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Previous},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::Previous},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Next},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::Next},
};

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlBackendConfig& config, std::string* error) {
    // The mouse is finger 0 and touches are fingers 1+; SDL must not copy one into the
    // other or every tap would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlBackend> b(new SdlBackend(config));
    // Controllers are a nicety: without them the game plays on. Those present at start
    // come as "added" events, like ones plugged in later.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        b->controllers_ = true;
    else if (config.log)
        config.log->debug(std::string("no game controllers: ") + SDL_GetError());
    b->window_ =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.windowWidth,
                         config.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    const RendererChoice choice = pickRenderer(config.renderer, config.log, config.store);
    SdlRendererConfig rc;
    rc.log = config.log;
    rc.keepLastFrame = config.keepLastFrame;
    rc.driver = choice.driver;
    b->renderer_ = SdlRenderer::forWindow(b->window_, config.screenWidth, config.screenHeight, rc, error);
    if (!b->renderer_) return nullptr;
    if (config.log) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(b->renderer_->sdl(), &info) == 0)
            config.log->debug(std::string("drawing with SDL's ") + info.name + " renderer" +
                              (b->renderer_->vsync() ? ", vsync" : ", no vsync") + " (" + choice.reason + ")");
    }
    // Without a real display (SDL's offscreen or dummy video) vsync is claimed but
    // waits for nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool noDisplay = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    b->pace_ = !b->renderer_->vsync() || noDisplay;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(b->window_, &mode) == 0 && mode.refresh_rate > 0)
        b->refreshSeconds_ = 1.0 / mode.refresh_rate;
    // Games on this engine may move things a fixed amount per drawn frame, tuned for a
    // phone's 60 Hz; a faster display would make them play faster than tuned.
    if (mode.refresh_rate > 75) b->pace_ = true;
    if (config.sound)
        b->audio_ = std::make_unique<DeferredAudioDevice>([log = config.log] { return SdlAudioDevice::open(log); },
                                                          [] { SdlAudioDevice::preload(); });
    b->lastCounter_ = SDL_GetPerformanceCounter();
    return b;
}

SdlBackend::SdlBackend(const SdlBackendConfig& config) : config_(config) {}

SdlBackend::~SdlBackend() {
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    audio_.reset();
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Renderer* SdlBackend::renderer() { return renderer_.get(); }
AudioDevice* SdlBackend::audio() { return audio_.get(); }

bool SdlBackend::takeFocusLost() {
    const bool was = focusLost_;
    focusLost_ = false;
    return was;
}

int SdlBackend::fingerSlot(std::int64_t sdlFinger, bool create) {
    for (int i = 0; i < kFingers; ++i)
        if (fingerUsed_[i] && fingers_[i] == sdlFinger) return i;
    if (!create) return -1;
    for (int i = 0; i < kFingers; ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = sdlFinger;
            return i;
        }
    return -1;
}

bool SdlBackend::poll(Input& input) {
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    const double spent = static_cast<double>(now - lastCounter_) / static_cast<double>(freq);
    if (!pace_) {
        // Vsync that lets frames through at twice the display's rate for a second does
        // not work here.
        fastFrames_ = spent < 0.5 * refreshSeconds_ ? fastFrames_ + 1 : 0;
        if (fastFrames_ >= 60) pace_ = true;
    }
    if (pace_) {
        // Nothing else paces the loop; hold it near 60 frames a second instead of
        // spinning the processor.
        const double target = 1.0 / 60.0;
        if (spent < target) {
            SDL_Delay(static_cast<Uint32>((target - spent) * 1000.0));
            now = SDL_GetPerformanceCounter();
        }
    }
    frameSeconds_ = static_cast<double>(now - lastCounter_) / static_cast<double>(freq);
    lastCounter_ = now;

    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, input);
    return !quit_;
}

void SdlBackend::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            handleKeysAndPads(e, input);
            break;
        case SDL_WINDOWEVENT:
        case SDL_APP_WILLENTERBACKGROUND:
            handleWindow(e, input);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            handleMouse(e, input);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(e, input);
            break;
        default:
            break;
    }
}

void SdlBackend::handleKeysAndPads(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            for (const KeyBinding& k : kKeyboard)
                if (k.sdl == e.key.keysym.sym) input.pressKey(k.key);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            for (const PadBinding& k : kController)
                if (k.button == e.cbutton.button) input.pressKey(k.key);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                pads_.push_back(c);
                if (config_.log) config_.log->debug(std::string("controller connected: ") + SDL_GameControllerName(c));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != e.cdevice.which) continue;
                SDL_GameControllerClose(*it);
                pads_.erase(it);
                break;
            }
            break;
        default:
            break;
    }
}

void SdlBackend::handleWindow(const SDL_Event& e, Input& input) {
    if (e.type == SDL_APP_WILLENTERBACKGROUND) {
        focusLost_ = true;
        return;
    }
    // Shown again, uncovered or resized: the window's picture must be drawn anew.
    renderer_->invalidate();
    if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST && e.window.event != SDL_WINDOWEVENT_MINIMIZED) return;
    focusLost_ = true;
    // A finger held while the window went away never comes up.
    if (mouseDown_ || std::find(std::begin(fingerUsed_), std::end(fingerUsed_), true) != std::end(fingerUsed_))
        input.cancelAll();
    mouseDown_ = false;
    std::fill(std::begin(fingerUsed_), std::end(fingerUsed_), false);
}

void SdlBackend::handleMouse(const SDL_Event& e, Input& input) {
    // Window points to game pixels through the letterbox; touches also arrive as mouse
    // events, which handleFinger has seen already.
    auto game = [&](float x, float y) { return renderer_->windowToGame(x, y); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            mouseDown_ = true;
            input.fingerDown(0, game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.fingerMove(0, game(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID) break;
            mouseDown_ = false;
            input.fingerUp(0, game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        default:
            break;
    }
}

void SdlBackend::handleFinger(const SDL_Event& e, Input& input) {
    const int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (slot < 0) return;
    // Finger coordinates arrive normalised to the window.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 p = renderer_->windowToGame(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
    if (e.type == SDL_FINGERDOWN) {
        input.fingerDown(slot + 1, p);
    } else if (e.type == SDL_FINGERMOTION) {
        input.fingerMove(slot + 1, p);
    } else {
        input.fingerUp(slot + 1, p);
        fingerUsed_[slot] = false;
    }
}

}  // namespace tv
