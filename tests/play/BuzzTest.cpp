/*
 * Checks which vibrations a run asks for on a point and on a loss. Shaker stands in as the
 * engine's backend and records every request as milliseconds and strength. For each volume a fresh
 * run scores one shot and is then made to lose, and the whole list is compared, so an extra or
 * missing buzz fails as well.
 */
#include <utility>
#include <vector>

#include "platform/backends/Backend.hpp"
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

// Counts the buzzes the game asks for.
struct Shaker : tv::Backend {
    std::vector<std::pair<int, float>> buzzes;
    bool poll(tv::Input&) override { return true; }
    double frameSeconds() override { return 0.02; }
    tv::Renderer* renderer() override { return nullptr; }
    tv::AudioDevice* audio() override { return nullptr; }
    void vibrate(int ms, float strength) override { buzzes.emplace_back(ms, strength); }
};

struct BuzzRun : ScoreModeRun {
    BuzzRun() : ScoreModeRun(1080, 1920, 5) {}
    // The test base class leaves TestBody() pure virtual; this empty one lets a plain TEST build
    // the fixture as a local.
    void TestBody() override {}
};

TEST(Buzz, APointBuzzesShortALossOnceLongerBothAsStrongAsTheEffectsAndNoneWhenSilent) {
    for (const float volume : {1.0f, 0.4f, 0.0f}) {
        SCOPED_TRACE(volume);
        BuzzRun run;
        Shaker shaker;
        run.h.engine.store().setFloat(keys::EffectVolume, volume);
        run.h.engine.setBackend(&shaker);
        run.playing(true);
        // A matching shot at a hoop held still over the arrow scores.
        run.hoop->JumpForce = run.hoop->jmpF2 = run.hoop->turnDown = 0.0f;
        run.hoopObj().setPosition({run.arrow->position().x, 3.0f, 0});
        run.matchArrow();
        run.h.engine.input().tap(0, {540, 960});
        run.h.frames(40, 0.02);
        run.judge->loseGame = true;
        run.h.frames(3, 0.02);
        // At 0.4 the list is {30, 0.4} then {220, 0.4}; at 0 it must be empty, not hold buzzes of
        // strength 0.
        const std::vector<std::pair<int, float>> expect =
            volume > 0.0f ? std::vector<std::pair<int, float>>{{30, volume}, {220, volume}}
                          : std::vector<std::pair<int, float>>{};
        EXPECT_EQ(shaker.buzzes, expect);
    }
}

}  // namespace
