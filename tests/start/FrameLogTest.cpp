#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Game.hpp"
#include "start/FrameLog.hpp"

namespace {

// Counts what reaches the renderer behind the log.
struct CountingRenderer final : tv::Renderer {
    int frames = 0, sprites = 0, texts = 0;
    void beginFrame(tv::Color) override { ++frames; }
    void drawSprite(const tv::Sprite&, tv::Vec2, tv::Vec2, float, tv::Color) override { ++sprites; }
    void drawRect(tv::Vec2, tv::Vec2, tv::Color) override {}
    void drawText(const tv::TextDraw&) override { ++texts; }
    void endFrame() override {}
    bool saveScreenshot(const std::string&) override { return false; }
};

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Each frame one line, in order, with the scene it ended in; the frame that loaded a
// scene and the one that wrote the settings say so; the drawing still reaches the
// renderer behind the log, and the engine draws through the log while it lives.
TEST(FrameLog, EveryFrameOneLineWithItsSceneLoadAndSettingsWrite) {
    const std::string dir = testing::TempDir() + "frame-log-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    tv::Engine engine;
    engine.log().setEcho(false);
    ASSERT_TRUE(engine.store().open(dir + "/settings.db"));
    tolvane::installGame(engine);
    CountingRenderer inner;
    engine.setRenderer(&inner);
    engine.loadSceneNow(tolvane::scenes::Credits);
    tolvane::start::FrameLog log(engine);
    EXPECT_EQ(engine.renderer(), &log);

    const auto frame = [&] {
        log.beforeFrame();
        engine.runFrame(1.0 / 60.0);
        log.afterFrame();
    };
    frame();
    engine.loadScene(tolvane::scenes::MainMenu);
    frame();  // the load happens at this frame's end
    engine.store().setInt("frame-log-test", 7);
    frame();
    frame();

    EXPECT_EQ(inner.frames, 4);
    EXPECT_GT(inner.sprites + inner.texts, 0);
    std::string error;
    ASSERT_TRUE(log.write(dir + "/frames.txt", error)) << error;
    const std::vector<std::string> lines = linesOf(dir + "/frames.txt");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0][0], '#');
    struct Want {
        const char* scene;
        bool loaded, stored;
    };
    const Want want[] = {{tolvane::scenes::Credits, false, false},
                         {tolvane::scenes::MainMenu, true, false},
                         {tolvane::scenes::MainMenu, false, true},
                         {tolvane::scenes::MainMenu, false, false}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        std::istringstream in(lines[i + 1]);
        std::size_t n = 0;
        double total = 0, logic = 0, draw = 0;
        std::string scene;
        in >> n >> total >> logic >> draw >> scene;
        SCOPED_TRACE(lines[i + 1]);
        EXPECT_EQ(n, i + 1);
        EXPECT_GE(total, 0.0);
        EXPECT_GE(draw, 0.0);
        EXPECT_NEAR(total, logic + draw, 0.002);
        EXPECT_EQ(scene, want[i].scene);
        EXPECT_EQ(lines[i + 1].find("scene-load") != std::string::npos, want[i].loaded);
        EXPECT_EQ(lines[i + 1].find("settings-write") != std::string::npos, want[i].stored);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
