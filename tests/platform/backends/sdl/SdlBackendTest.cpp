#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/store/Store.hpp"
#include "platform/world/Input.hpp"
#include "platform/world/Log.hpp"

namespace {

using tv::TouchPhase;

// A 1080x1920 game in a window twice as wide as the game's shape: letterboxed into
// the middle half, at half size.
class SdlBackendInput : public ::testing::Test {
protected:
    void SetUp() override {
        tv::SdlBackendConfig c;
        c.windowWidth = 1080;
        c.windowHeight = 960;
        c.sound = false;
        std::string error;
        backend = tv::SdlBackend::create(c, &error);
        if (!backend) GTEST_SKIP() << error;
        windowId = SDL_GetWindowID(backend->window());
        backend->poll(input);  // drain the window's own start-up events
        input.beginFrame();
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = windowId;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = windowId;
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = windowId;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    void frame() {
        ASSERT_TRUE(backend->poll(input));
        input.beginFrame();
    }
    const tv::Touch* touch(int id) {
        for (const tv::Touch& t : input.touches())
            if (t.fingerId == id) return &t;
        return nullptr;
    }
    std::unique_ptr<tv::SdlBackend> backend;
    tv::Input input;
    Uint32 windowId = 0;
};

TEST_F(SdlBackendInput, LeftMouseButtonIsFingerZeroInGamePixels) {
    // Window (540, 240) is the middle of the game's top half: the screen starts at
    // window x 270 and is drawn at half size.
    push(mouse(SDL_MOUSEBUTTONDOWN, 540, 240));
    push(mouse(SDL_MOUSEBUTTONDOWN, 600, 300, SDL_BUTTON_RIGHT));
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_NEAR(input.getTouch(0).position.x, 540, 2);
    EXPECT_NEAR(input.getTouch(0).position.y, 1920 - 480, 2);

    push(mouse(SDL_MOUSEMOTION, 405, 240));
    frame();
    ASSERT_NE(touch(0), nullptr);
    EXPECT_EQ(touch(0)->phase, TouchPhase::Moved);
    EXPECT_NEAR(touch(0)->position.x, 270, 2);

    push(mouse(SDL_MOUSEBUTTONUP, 405, 240));
    push(mouse(SDL_MOUSEMOTION, 500, 500));  // no button held: not a finger
    frame();
    ASSERT_NE(touch(0), nullptr);
    EXPECT_EQ(touch(0)->phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(SdlBackendInput, TouchFingersAreOneAndUpThroughTheLetterbox) {
    // Normalised to the window; the game occupies x 0.25..0.75 of it.
    push(finger(SDL_FINGERDOWN, 777, 0.375f, 0.25f));
    push(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    frame();
    ASSERT_EQ(input.touchCount(), 2);
    ASSERT_NE(touch(1), nullptr);
    ASSERT_NE(touch(2), nullptr);
    EXPECT_NEAR(touch(1)->position.x, 270, 2);
    EXPECT_NEAR(touch(1)->position.y, 1920 - 480, 2);
    EXPECT_NEAR(touch(2)->position.x, 540, 2);
    EXPECT_NEAR(touch(2)->position.y, 960, 2);

    push(finger(SDL_FINGERUP, 777, 0.375f, 0.25f));
    frame();
    frame();
    // The freed id goes to the next finger down.
    push(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    frame();
    ASSERT_NE(touch(1), nullptr);
    EXPECT_EQ(touch(1)->phase, TouchPhase::Began);
}

TEST_F(SdlBackendInput, PressesOnTheBarsReachNothingWhileOnesDraggedOntoThemStillEnd) {
    EXPECT_FLOAT_EQ(backend->pointsPerPixel(), 0.5f) << "a game pixel shown at half a point";
    // The bars are window x 0..270 and 810..1080.
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 240));
    push(finger(SDL_FINGERDOWN, 5, 0.9f, 0.5f));
    frame();
    EXPECT_EQ(input.touchCount(), 0);
    push(mouse(SDL_MOUSEMOTION, 540, 240));
    push(finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f));
    push(mouse(SDL_MOUSEBUTTONUP, 540, 240));
    push(finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
    frame();
    EXPECT_EQ(input.touchCount(), 0);

    // Down on the screen, dragged out and released over a bar: the finger still ends.
    push(mouse(SDL_MOUSEBUTTONDOWN, 540, 240));
    frame();
    push(mouse(SDL_MOUSEBUTTONUP, 100, 240));
    frame();
    ASSERT_NE(touch(0), nullptr);
    EXPECT_EQ(touch(0)->phase, TouchPhase::Ended);
}

TEST_F(SdlBackendInput, BackKeyFocusLossAndQuit) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = windowId;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    frame();
    EXPECT_TRUE(input.backPressed());
    frame();
    EXPECT_FALSE(input.backPressed());

    push(mouse(SDL_MOUSEBUTTONDOWN, 540, 240));
    frame();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = windowId;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    frame();
    EXPECT_TRUE(backend->takeFocusLost());
    EXPECT_FALSE(backend->takeFocusLost());
    ASSERT_NE(touch(0), nullptr);
    EXPECT_EQ(touch(0)->phase, TouchPhase::Canceled);  // the held button never comes up

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(backend->poll(input));
}

TEST_F(SdlBackendInput, KeyboardKeysBecomeTheGamesKeysOncePerPress) {
    const struct {
        SDL_Keycode sdl;
        tv::Key key;
    } cases[] = {
        {SDLK_1, tv::Key::Digit1},      {SDLK_6, tv::Key::Digit6},    {SDLK_KP_3, tv::Key::Digit3},
        {SDLK_SPACE, tv::Key::Fire},    {SDLK_RETURN, tv::Key::Fire}, {SDLK_p, tv::Key::Pause},
        {SDLK_LEFT, tv::Key::Previous}, {SDLK_RIGHT, tv::Key::Next},  {SDLK_ESCAPE, tv::Key::Back},
        {SDLK_AC_BACK, tv::Key::Back},  {SDLK_q, tv::Key::Other},     {SDLK_F1, tv::Key::Other},
    };
    for (const auto& c : cases) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = windowId;
        key.key.keysym.sym = c.sdl;
        push(key);
        key.key.repeat = 1;  // held down: the press counts once
        push(key);
        frame();
        EXPECT_EQ(input.keys(), std::vector<tv::Key>{c.key}) << SDL_GetKeyName(c.sdl);
        EXPECT_TRUE(input.keyboardInUse());
    }
    // A modifier or lock key alone is nothing (Alt on the way to another window).
    for (SDL_Keycode alone : {SDLK_LALT, SDLK_RSHIFT, SDLK_LGUI, SDLK_CAPSLOCK}) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = alone;
        push(key);
        frame();
        EXPECT_TRUE(input.keys().empty()) << SDL_GetKeyName(alone);
    }
    push(mouse(SDL_MOUSEBUTTONDOWN, 540, 240));
    frame();
    EXPECT_FALSE(input.keyboardInUse()) << "a click puts the keyboard aside";
}

// A virtual controller plugged in, pressed and pulled out, as SDL reports a real one.
TEST_F(SdlBackendInput, ControllersPlugInPressAndPullOut) {
    // The test's window never has the focus that a player's has.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    frame();
    ASSERT_EQ(backend->controllerCount(), 1u);
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(pad, nullptr);

    const struct {
        SDL_GameControllerButton button;
        tv::Key key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, tv::Key::Fire},
        {SDL_CONTROLLER_BUTTON_B, tv::Key::Back},
        {SDL_CONTROLLER_BUTTON_BACK, tv::Key::Back},
        {SDL_CONTROLLER_BUTTON_START, tv::Key::Pause},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, tv::Key::Previous},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, tv::Key::Previous},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, tv::Key::Next},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, tv::Key::Next},
        {SDL_CONTROLLER_BUTTON_X, tv::Key::Other},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, tv::Key::Other},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED), 0);
        frame();
        EXPECT_EQ(input.keys(), std::vector<tv::Key>{c.key}) << SDL_GameControllerGetStringForButton(c.button);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED), 0);
        frame();
        EXPECT_TRUE(input.keys().empty());
    }

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    frame();
    EXPECT_EQ(backend->controllerCount(), 0u);
}

// A folder of the test's own in place of the GPU device nodes' folder, with a GPU's
// render node in it or none: with none no GL question is asked.
struct StandInGpu {
    std::string dir;
    explicit StandInGpu(bool renderNode)
        : dir(testing::TempDir() + "dri-" + std::to_string(::getpid()) + (renderNode ? "-gpu" : "-none")) {
        std::filesystem::create_directories(dir);
        if (renderNode) std::ofstream(dir + "/renderD128").put('\n');
        setenv("TOLVANE_DRI_DIR", dir.c_str(), 1);
    }
    ~StandInGpu() {
        unsetenv("TOLVANE_DRI_DIR");
        std::filesystem::remove_all(dir);
    }
};

// The GL probe's answer is kept in the store: a later start reads it there and loads no
// GL driver; --renderer auto asks the driver again.
TEST(SdlBackendRenderer, TheGlProbeIsRememberedUntilAutoAsksAgain) {
    const StandInGpu gpu(true);
    tv::Log log;
    log.setEcho(false);
    tv::Store store(log);
    store.openInMemory();
    tv::SdlBackendConfig c;
    c.sound = false;
    c.store = &store;
    c.log = &log;
    auto chose = [&](const char* renderer) {
        log.clearRecent();
        c.renderer = renderer;
        std::string error;
        auto b = tv::SdlBackend::create(c, &error);
        EXPECT_NE(b, nullptr) << error;
        for (const std::string& line : log.recent())
            if (line.find("drawing with") != std::string::npos) return line;
        return std::string();
    };
    const std::string first = chose("");
    if (first.find("opengl") == std::string::npos) GTEST_SKIP() << "no GL driver to ask: " << first;
    const std::string kept = store.getString("GlRenderer");
    ASSERT_NE(kept.find('\n'), std::string::npos);
    // A planted answer under the same key shows that the next start reads it.
    store.setString("GlRenderer", kept.substr(0, kept.find('\n') + 1) + "softpipe (planted)");
    const std::string second = chose("");
    EXPECT_NE(second.find("softpipe (planted)"), std::string::npos) << second;
    EXPECT_NE(second.find("remembered"), std::string::npos) << second;
    const std::string again = chose("auto");
    EXPECT_EQ(again.find("planted"), std::string::npos) << again;
    EXPECT_EQ(store.getString("GlRenderer"), kept);
    // A remembered GPU where GL no longer starts (this video driver has none): the game
    // still draws, says why, and the next start asks again.
    store.setString("GlRenderer", kept.substr(0, kept.find('\n') + 1) + "NVIDIA GeForce GTX 1060 (planted)");
    const std::string stale = chose("");
    EXPECT_NE(stale.find("drawing with SDL's software renderer"), std::string::npos) << stale;
    EXPECT_NE(stale.find("opengl could not start here"), std::string::npos) << stale;
    EXPECT_EQ(store.getString("GlRenderer"), "");
    EXPECT_EQ(chose("").find("remembered"), std::string::npos);
    EXPECT_EQ(store.getString("GlRenderer"), kept);
}

// Asked in a process of its own, the GL driver's answer decides and is kept; a process
// that crashes leaves the game on SDL's software renderer, saying how to ask for GL, with
// nothing kept, so the next start asks again.
TEST(SdlBackendRenderer, TheGlQuestionInAProcessOfItsOwnDecidesOrFallsBackToSoftware) {
    struct Case {
        std::vector<std::string> args;
        const char* said;  // in the log
        const char* kept;  // in the store
    };
    const Case cases[] = {
        {{"answer", "llvmpipe (asked apart)"}, "opengl runs on llvmpipe (asked apart)", "llvmpipe (asked apart)"},
        {{"crash"}, "crashed (signal 11", ""},
    };
    const StandInGpu gpu(true);
    for (const Case& k : cases) {
        tv::Log log;
        log.setEcho(false);
        tv::Store store(log);
        store.openInMemory();
        tv::SdlBackendConfig c;
        c.sound = false;
        c.store = &store;
        c.log = &log;
        c.glProbe = {TOLVANE_FAKE_GL_PROBE};
        c.glProbe.insert(c.glProbe.end(), k.args.begin(), k.args.end());
        std::string error;
        auto b = tv::SdlBackend::create(c, &error);
        ASSERT_NE(b, nullptr) << error;
        std::string lines;
        for (const std::string& line : log.recent()) lines += line + "\n";
        if (lines.find("asked in a process of its own") == std::string::npos)
            GTEST_SKIP() << "SDL's first accelerated renderer is no GL one: " << lines;
        EXPECT_NE(lines.find("drawing with SDL's software renderer"), std::string::npos) << lines;
        EXPECT_NE(lines.find(k.said), std::string::npos) << lines;
        if (!*k.kept) {
            EXPECT_NE(lines.find("--renderer opengl"), std::string::npos) << lines;
        }
        const std::string kept = store.getString("GlRenderer");
        EXPECT_EQ(kept.substr(kept.find('\n') + 1), k.kept) << kept;
    }
}

TEST(SdlBackendRenderer, ARendererNameSdlLacksIsToldWithTheNamesItHas) {
    for (const char* name : {"", "auto", "software", "SOFTWARE"})
        EXPECT_EQ(tv::SdlBackend::unknownRenderer(name), "") << name;
    const std::string bad = tv::SdlBackend::unknownRenderer("vulkan");
    EXPECT_NE(bad.find("no renderer named \"vulkan\""), std::string::npos) << bad;
    EXPECT_NE(bad.find("auto, "), std::string::npos) << bad;
    EXPECT_NE(bad.find("software"), std::string::npos) << bad;
}

}  // namespace

namespace {

// With no GPU device node GL could only run on the processor: the first start asks no
// GL driver, draws with SDL's software renderer, says why, and keeps no answer.
TEST(SdlBackendRenderer, WithNoRenderNodeNoGlQuestionIsAsked) {
    const StandInGpu gpu(false);
    tv::Log log;
    log.setEcho(false);
    tv::Store store(log);
    store.openInMemory();
    tv::SdlBackendConfig c;
    c.sound = false;
    c.store = &store;
    c.log = &log;
    c.glProbe = {"/nonexistent/asker"};  // a question asked would fail and say so
    for (const char* renderer : {"", "auto"}) {
        log.clearRecent();
        c.renderer = renderer;
        std::string error;
        auto b = tv::SdlBackend::create(c, &error);
        ASSERT_NE(b, nullptr) << error;
        std::string drawing, all;
        for (const std::string& line : log.recent()) {
            all += line + "\n";
            if (line.find("drawing with") != std::string::npos) drawing = line;
        }
        if (drawing.find("accelerated") != std::string::npos || drawing.find("no accelerated") != std::string::npos)
            GTEST_SKIP() << "no GL renderer in this SDL to choose over: " << drawing;
        EXPECT_NE(drawing.find("drawing with SDL's software renderer"), std::string::npos) << all;
        EXPECT_NE(drawing.find("no GPU device"), std::string::npos) << all;
        EXPECT_EQ(all.find("GL driver"), std::string::npos) << all;
    }
    EXPECT_EQ(store.getString("GlRenderer"), "");
}

}  // namespace
