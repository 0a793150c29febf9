#pragma once
#include <cstdint>
#include <string_view>

#include "platform/world/Engine.hpp"

namespace tolvane {
class ColorCollapse;
class ThrowArrow;
class creditsMover;
}  // namespace tolvane

namespace bench {

// Heap allocations made by this program so far (every malloc, calloc, realloc and
// aligned allocation counts, from any library).
std::uint64_t allocationCount();

// The real game headless with an in-memory store, run at a phone's 60 frames a second.
struct Game {
    explicit Game(std::uint64_t seed = 7);
    tv::Engine engine;
    static constexpr double kFrame = 1.0 / 60.0;
    void frames(int n);

    // What a busy scene's keep() touches, found once at set-up.
    struct {
        tv::GameObject* arrow = nullptr;
        tv::GameObject* hoops[2] = {};
        tolvane::ThrowArrow* launcher = nullptr;
        tolvane::ColorCollapse* judge = nullptr;
        tolvane::creditsMover* credits = nullptr;
        tv::Vec3 creditsStart{};
        float creditsSpeed = 0;
    } busy;
};

// A scene in the steady state the benchmarks measure. keep() runs after every frame and
// puts back what play would otherwise move on (the arrow's flight, the hoops' sink), so
// the state holds for any number of frames; it only writes public fields and positions.
struct BusyScene {
    const char* label;
    const char* scene;
    void (*setUp)(Game&);
    void (*keep)(Game&, std::uint64_t frame);
};
// ScoreMode with both hoops drifting, the arrow flying and the gain text rising (and the
// same under the pause); the tutorial in its colour lesson; every menu idle after its
// entrance.
const BusyScene* busyScenes(std::size_t& count);
const BusyScene& busyScene(std::string_view label);

// Loads the scene, sets it up and runs it a while so every cache is warm.
void enter(Game& g, const BusyScene& s);
// The credits left to run whole passes: how many frames a pass takes and how many
// allocations the scene load that starts the next one makes (the last one measured).
struct CreditsPass {
    double framesPerPass = 0;
    double allocationsAtReload = 0;
};
CreditsPass creditsPass(int passes);

// One steady-state frame.
void step(Game& g, const BusyScene& s, std::uint64_t frame);

}  // namespace bench
