#include "backends/sdl/SdlBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "audio/DeferredAudioDevice.hpp"
#include "backends/sdl/RendererChoice.hpp"
#include "backends/sdl/SdlAudioDevice.hpp"
#include "backends/sdl/SdlGlProbe.hpp"
#include "backends/sdl/SdlRenderer.hpp"
#include "store/Store.hpp"
#include "world/Input.hpp"
#include "world/Log.hpp"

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

// A GL driver that has not answered in this long is taken as hung: the game starts
// without it. Its answer comes in well under a second, even loaded and sanitized.
constexpr std::chrono::milliseconds kGlProbeLimit{5000};

constexpr const char* kGlKey = "GlRenderer";

// Where the GPU device nodes are; TOLVANE_DRI_DIR names another folder (tests stand in
// a GPU, or none, with a folder of their own).
std::string driFolder() {
    const char* dir = std::getenv("TOLVANE_DRI_DIR");
    return dir && *dir ? dir : "/dev/dri";
}

// The GPU device nodes, sorted: one appears when a GPU driver starts.
std::string gpuNodes() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(driFolder(), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + ",";
    return out;
}

// A GPU that GL could draw on: a DRM render node, or NVIDIA's own driver's device.
bool gpuDevice() {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(driFolder(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("renderD")) return true;
    return !std::getenv("TOLVANE_DRI_DIR") && std::filesystem::exists("/dev/nvidiactl", ec);
}

std::string bootId() {
    std::string boot;
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::getline(in, boot);
    return boot;
}

// Where the GL answer of this boot and set-up is kept; empty: it is not kept.
std::string probeKey() {
    const char* video = SDL_GetCurrentVideoDriver();
    return glAnswerKey(bootId(), video ? video : "", gpuNodes(), [](const char* name) { return std::getenv(name); });
}

// What the player and the environment ask for; a name SDL lacks is said, and chosen over.
struct Request {
    std::string asked;  // --renderer
    std::string hint;   // SDL_RENDER_DRIVER
};

Request request(const std::string& requested, Log* log) {
    Request r{requested, SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? SDL_GetHint(SDL_HINT_RENDER_DRIVER) : ""};
    if (!r.hint.empty() && SdlRenderer::driverIndex(r.hint) < 0) {
        if (log)
            log->error("SDL_RENDER_DRIVER=" + r.hint + " names no renderer here (the renderers are " + driverNames() +
                       "); choosing one instead");
        r.hint.clear();
    }
    if (const std::string bad = SdlBackend::unknownRenderer(r.asked); !bad.empty()) {
        if (log) log->error(bad + "; choosing one instead");
        r.asked = "auto";
    }
    return r;
}

// The GL question started before this process starts SDL's video, so the asking process
// starts its own meanwhile: where GL will be asked and no answer is kept from this boot,
// as at the first start after one. An answer found kept after all stops it unread.
SdlGlProbe::Asking askEarly(const Request& req, const std::vector<std::string>& glProbe, Store* store) {
    if (glProbe.empty()) return {};
    bool asks = false;
    chooseRenderer(req.asked, req.hint, firstAccelerated(), gpuDevice(), [&] {
        asks = true;
        return std::string();
    });
    if (!asks || (store && req.asked != "auto" && keptForBoot(store->getString(kGlKey), bootId()))) return {};
    return SdlGlProbe::start(glProbe, kGlProbeLimit);
}

// The choice at start and what it rests on, to be checked once the renderer is made.
struct Pick {
    RendererChoice choice;
    std::string key;  // where the GL answer is kept; empty: it is not
    bool remembered = false;
};

// The GL question, in a process of its own where command names one (early, if started
// already); the GL renderer string, "" for no GL context, or nothing with the reason logged.
std::optional<std::string> askGl(const std::vector<std::string>& command, SdlGlProbe::Asking& early, Log* log) {
    if (command.empty()) return SdlGlProbe::askHere();
    const SdlGlProbe::Result r =
        early.started() ? SdlGlProbe::finish(std::move(early)) : SdlGlProbe::ask(command, kGlProbeLimit);
    if (log) {
        char figures[96];
        std::snprintf(figures, sizeof figures, " (%.0f ms of CPU, %.1f MiB peak)", r.cpuMs,
                      static_cast<double>(r.peakKb) / 1024.0);
        log->debug("the GL driver was asked in a process of its own" + std::string(figures));
        if (!r.gl)
            log->warn(r.trouble +
                      "; drawing with SDL's software renderer, which needs no GL driver (to draw with GL all the "
                      "same, start with --renderer opengl)");
    }
    return r.gl;
}

Pick pickRenderer(const Request& req, const std::vector<std::string>& glProbe, SdlGlProbe::Asking& early, Log* log,
                  Store* store) {
    Pick pick;
    bool trouble = false;
    auto probe = [&] {
        if (store) pick.key = probeKey();
        if (!pick.key.empty() && req.asked != "auto")
            if (std::optional<std::string> gl = rememberedGlAnswer(store->getString(kGlKey), pick.key)) {
                pick.remembered = true;
                return *gl;
            }
        const std::optional<std::string> gl = askGl(glProbe, early, log);
        // No answer is not kept: the next start asks again.
        if (!gl) {
            trouble = true;
            return std::string();
        }
        if (!pick.key.empty()) store->setString(kGlKey, keptGlAnswer(pick.key, *gl));
        return *gl;
    };
    pick.choice = chooseRenderer(req.asked, req.hint, firstAccelerated(), gpuDevice(), probe);
    if (trouble) pick.choice.reason = "the GL driver gave no answer, as said above";
    if (pick.remembered)
        pick.choice.reason += "; remembered from an earlier start since boot, --renderer auto asks again";
    return pick;
}

std::string driverOf(SDL_Renderer* r) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(r, &info) == 0 ? info.name : "";
}

// The renderer made for a pick, checked against it: a driver that could not start is
// said, and a remembered GL answer is checked against the GL now drawing, which costs
// nothing as its driver is loaded. An answer out of date is replaced, and where it
// chose wrongly the renderer is made again, so no stale answer holds a choice.
std::unique_ptr<SdlRenderer> settleRenderer(SDL_Window* window, int w, int h, SdlRendererConfig rc, Pick& pick,
                                            Store* store, std::string* error) {
    rc.driver = pick.choice.driver;
    std::unique_ptr<SdlRenderer> r = SdlRenderer::forWindow(window, w, h, rc, error);
    if (!r) return r;
    const std::string drawing = driverOf(r->sdl());
    if (SDL_strcasecmp(drawing.c_str(), pick.choice.driver.c_str()) != 0) {
        pick.choice.reason += "; " + pick.choice.driver + " could not start here";
        // A GL answer that chose a driver which cannot start is not kept.
        if (!pick.key.empty()) store->setString(kGlKey, "");
        return r;
    }
    if (!pick.remembered || !isGlDriver(drawing)) return r;
    const std::string gl = SdlGlProbe::current();
    if (gl == pick.choice.gl) return r;
    store->setString(kGlKey, keptGlAnswer(pick.key, gl));
    RendererChoice fresh = chooseRenderer("auto", "", drawing, true, [&] { return gl; });
    fresh.reason += "; the answer remembered from an earlier start (" + pick.choice.gl + ") was out of date";
    pick.choice = fresh;
    if (fresh.driver == drawing) return r;
    r.reset();
    rc.driver = fresh.driver;
    return SdlRenderer::forWindow(window, w, h, rc, error);
}

// Keyboard keys and controller buttons as the game's keys.
struct KeyBinding {
    SDL_Keycode code;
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
    Uint8 code;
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

// The game's key for a keyboard key or controller button; one with no part of its own
// is Other, so any key skips the opening logo.
template <std::size_t N, typename Binding, typename Code>
Key bound(const Binding (&table)[N], Code code) {
    for (const Binding& b : table)
        if (b.code == code) return b.key;
    return Key::Other;
}

// SDL's video drivers that draw where no one sees.
bool offscreen(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Whether SDL_VIDEODRIVER (one name or a comma-separated list) names this driver.
bool asked(const char* driver) {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!hint) return false;
    const std::string_view want(driver);
    for (std::string_view rest(hint); !rest.empty();) {
        const std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == want) return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

// Shift, Ctrl, Alt and the like, and the lock keys, mean nothing on their own: Alt held
// for a switch to another window is no key press of the game's.
bool isModifier(SDL_Keycode k) {
    return (k >= SDLK_LCTRL && k <= SDLK_RGUI) || k == SDLK_MODE || k == SDLK_CAPSLOCK || k == SDLK_NUMLOCKCLEAR ||
           k == SDLK_SCROLLLOCK;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlBackendConfig& config, std::string* error, bool* noDisplay) {
    // The mouse is finger 0 and touches are fingers 1+; SDL must not copy one into the
    // other or every tap would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    const Request req = request(config.renderer, config.log);
    SdlGlProbe::Asking early = askEarly(req, config.glProbe, config.store);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string(kNoDisplay) + " (SDL: " + SDL_GetError() + ")";
        if (noDisplay) *noDisplay = true;
        return nullptr;
    }
    // With no display to be found SDL falls back to drawing off screen: a window no one
    // sees, with a game that runs on for ever. That is only right when it was asked for.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && offscreen(driver) && !asked(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error) *error = std::string(kNoDisplay) + " (SDL found no display and would draw off screen)";
        if (noDisplay) *noDisplay = true;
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
    Pick pick = pickRenderer(req, config.glProbe, early, config.log, config.store);
    // Where SDL's software renderer draws (chosen, or in place of a driver that could
    // not start), SDL would otherwise copy its frame through a texture of an accelerated
    // renderer, asking GL first; X shared memory costs far less. SDL_FRAMEBUFFER_ACCELERATION
    // set by the player still wins, and accelerated renderers never read it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlRendererConfig rc;
    rc.log = config.log;
    rc.keepLastFrame = config.keepLastFrame;
    b->renderer_ = settleRenderer(b->window_, config.screenWidth, config.screenHeight, rc, pick, config.store, error);
    if (!b->renderer_) return nullptr;
    if (config.log)
        config.log->debug("drawing with SDL's " + driverOf(b->renderer_->sdl()) + " renderer" +
                          (b->renderer_->vsync() ? ", vsync" : ", no vsync") + " (" + pick.choice.reason + ")");
    // Without a real display (SDL's offscreen or dummy video) vsync is claimed but
    // waits for nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    b->pace_ = !b->renderer_->vsync() || (driver && offscreen(driver));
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

std::string SdlBackend::unknownRenderer(const std::string& name) {
    if (name.empty() || name == "auto" || SdlRenderer::driverIndex(name) >= 0) return {};
    return "there is no renderer named \"" + name + "\" here; the renderers are auto, " + driverNames();
}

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
            if (e.key.repeat || isModifier(e.key.keysym.sym)) break;
            input.pressKey(bound(kKeyboard, e.key.keysym.sym));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            input.pressKey(bound(kController, e.cbutton.button));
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
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            const Vec2 p = game(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // A press on the bars around the game's screen reaches nothing, nor does its drag.
            if (!onGameScreen(p)) break;
            mouseDown_ = true;
            input.fingerDown(0, p);
            break;
        }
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

void SdlBackend::vibrate(int milliseconds, float strength) {
    const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
    // A controller without rumble says so and is left alone.
    for (SDL_GameController* c : pads_) SDL_GameControllerRumble(c, level, level, static_cast<Uint32>(milliseconds));
}

float SdlBackend::pointsPerPixel() const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0 || config_.screenWidth <= 0 || config_.screenHeight <= 0) return 0.0f;
    return std::min(static_cast<float>(ww) / static_cast<float>(config_.screenWidth),
                    static_cast<float>(wh) / static_cast<float>(config_.screenHeight));
}

bool SdlBackend::onGameScreen(Vec2 p) const { return insideScreen(p, config_.screenWidth, config_.screenHeight); }

void SdlBackend::handleFinger(const SDL_Event& e, Input& input) {
    // Finger coordinates arrive normalised to the window.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 p = renderer_->windowToGame(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
    // A finger that comes down on the bars gets no slot: it and its moves reach nothing.
    const bool down = e.type == SDL_FINGERDOWN;
    const int slot = fingerSlot(e.tfinger.fingerId, down && onGameScreen(p));
    if (slot < 0) return;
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
