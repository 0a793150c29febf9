// Logic and physics per frame, headless: each scene in a busy steady state beside an
// empty engine frame, the physics step at 10, 100 and 1,000 moving colliders, the
// heap allocations of a steady-state frame, and what a full pass of the credits costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/GameObject.hpp"
#include "play/HoopMovement.hpp"
#include "play/ThrowArrow.hpp"
#include "support.hpp"

namespace {

void emptyFrame(benchmark::State& state) {
    tv::Engine engine;
    engine.log().setEcho(false);
    engine.store().openInMemory();
    for (int i = 0; i < 100; ++i) engine.runFrame(bench::Game::kFrame);
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) engine.runFrame(bench::Game::kFrame);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

void sceneFrame(benchmark::State& state, const bench::BusyScene* scene) {
    bench::Game g;
    bench::enter(g, *scene);
    std::uint64_t frame = 0;
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) bench::step(g, *scene, frame++);
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
    if (g.engine.activeScene() != scene->scene) state.SkipWithError("the scene did not hold its state");
}

// Moving trigger boxes at a constant density: the field grows with the count, so each
// collider meets about as many neighbours at every size and the cost per collider
// shows the broad phase, not the crowd.
void physicsStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tv::Engine engine;
    engine.log().setEcho(false);
    const float width = 0.6f * static_cast<float>(n);
    struct Mover {
        tv::GameObject* o;
        float vx;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < n; ++i) {
        tv::GameObject& o = engine.world().create("mover");
        o.setPosition({engine.random().range(0.0f, width), engine.random().range(-5.0f, 5.0f), 0});
        auto& box = o.add<tv::BoxCollider>();
        box.size = {0.5f, 0.5f};
        box.isTrigger = true;
        movers.push_back({&o, engine.random().range(-3.0f, 3.0f)});
    }
    auto move = [&] {
        for (Mover& m : movers) {
            const float x = m.o->position().x;
            if ((x < 0 && m.vx < 0) || (x > width && m.vx > 0)) m.vx = -m.vx;
            m.o->translate({m.vx * 0.02f, 0, 0});
        }
        engine.physics().step(0.02f);
    };
    for (int i = 0; i < 50; ++i) move();
    for (auto _ : state) move();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["pair_tests_per_collider"] =
        static_cast<double>(engine.physics().lastPairTests()) / static_cast<double>(n);
}

// A tap shoots on the frame in which it is read: the arrow has left its start
// position by the end of the frame whose input holds the finger.
bool tapShootsAtOnce() {
    bench::Game g;
    g.engine.loadSceneNow(tolvane::scenes::ScoreMode);
    auto* hoop = g.engine.world().find(tolvane::names::Hoop)->get<tolvane::HoopMovement>();
    auto* arrow = g.engine.world().find(tolvane::names::Player).get();
    auto* launcher = arrow->get<tolvane::ThrowArrow>();
    for (int i = 0; i < 2000 && hoop->entrance; ++i) g.frames(1);
    const tv::Vec3 start = arrow->position();
    g.engine.input().fingerDown(0, {540, 960});
    g.frames(1);
    return launcher->isShot && arrow->position().y > start.y;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shotAtOnce = tapShootsAtOnce();
    std::printf("tap shoots on the frame it is read: %s\n", shotAtOnce ? "yes" : "NO");
    const bench::CreditsPass pass = bench::creditsPass(3);
    std::printf("credits pass: %.0f frames, %.0f allocations at the scene load that starts the next\n",
                pass.framesPerPass, pass.allocationsAtReload);
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    // The empty frame first and last, so each scene's ratio comes from one run.
    benchmark::RegisterBenchmark("EmptyFrame", emptyFrame);
    std::size_t count = 0;
    const bench::BusyScene* scenes = bench::busyScenes(count);
    for (std::size_t i = 0; i < count; ++i)
        benchmark::RegisterBenchmark((std::string("Frame/") + scenes[i].label).c_str(), sceneFrame, &scenes[i]);
    benchmark::RegisterBenchmark("EmptyFrame/again", emptyFrame);
    benchmark::RegisterBenchmark("PhysicsStep", physicsStep)->Arg(10)->Arg(100)->Arg(1000)->Arg(10);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return shotAtOnce ? 0 : 1;
}
