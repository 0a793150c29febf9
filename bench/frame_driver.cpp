// Runs N steady-state frames of one busy scene (or of an empty engine) and exits; the
// benchmark script runs it under callgrind at two N and divides the difference.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_driver <Empty|ScoreMode|Tutorial|MainMenu|...> <frames>\n");
        return 2;
    }
    const std::string label = argv[1];
    const long frames = std::strtol(argv[2], nullptr, 10);
    try {
        if (label == "Empty") {
            tv::Engine engine;
            engine.log().setEcho(false);
            engine.store().openInMemory();
            for (long i = 0; i < 100 + frames; ++i) engine.runFrame(bench::Game::kFrame);
            return 0;
        }
        const bench::BusyScene& scene = bench::busyScene(label);
        bench::Game g;
        bench::enter(g, scene);
        for (long i = 0; i < frames; ++i) bench::step(g, scene, static_cast<std::uint64_t>(i));
        if (g.engine.activeScene() != scene.scene) {
            std::fprintf(stderr, "frame_driver: %s did not hold its state\n", label.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
