/*
 * Turns a test's calls into engine input followed by whole frames, so the game meets touches and
 * keys as it does in play.
 */
#include "support/Harness.hpp"

#include "scenes/Game.hpp"

namespace testing_support {

Harness::Harness(int w, int h, std::uint64_t seed) : engine(tv::EngineConfig{w, h, 0.02, 1.0 / 3.0, seed}) {
    engine.log().setEcho(false);
    // Opened before the game is installed, so each harness starts from an empty store.
    engine.store().openInMemory();
    tolvane::installGame(engine);
}

void Harness::load(std::string_view scene) { engine.loadSceneNow(scene); }

void Harness::frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) engine.runFrame(seconds);
}

void Harness::tap(float x, float y, double seconds) {
    engine.input().fingerDown(0, {x, y});
    frames(1, seconds);
    engine.input().fingerUp(0, {x, y});
    frames(1, seconds);
}

void Harness::key(tv::Key k, double seconds) {
    engine.input().pressKey(k);
    frames(1, seconds);
}

void Harness::click(std::string_view objectName, double seconds) {
    tv::GameObject* o = find(objectName);
    // An unknown name taps nothing and runs no frame.
    if (!o) return;
    const tv::Vec3 p = o->position();
    tap(p.x, p.y, seconds);
}

}  // namespace testing_support
