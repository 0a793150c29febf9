// The frames around the music's start: "ScoreMode" loaded headless with a sound card
// (SDL's dummy driver) opened at the first sound, as the desktop does; every frame's
// own time until the loop has been made and has started on the card.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/Catalog.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/DeferredAudioDevice.hpp"
#include "platform/backends/sdl/SdlAudioDevice.hpp"
#include "support.hpp"

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::Game g;
    tv::DeferredAudioDevice device([] { return tv::SdlAudioDevice::open(); }, [] { tv::SdlAudioDevice::preload(); });
    g.engine.audio().setDevice(&device);
    const tv::AudioClip* music = g.engine.clips().find("music");
    if (!music) return 1;
    g.engine.loadSceneNow(tolvane::scenes::ScoreMode);
    double worst = 0, atStart = 0, total = 0, atOpen = 0;
    int frames = 0, readyAt = -1, openAt = -1;
    for (; frames < 600 && readyAt < 0; ++frames) {
        const bool before = music->ready(), wasOpen = device.opened();
        const auto t0 = std::chrono::steady_clock::now();
        g.engine.runFrame(bench::Game::kFrame);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        total += ms;
        if (!wasOpen && device.opened()) {
            openAt = frames;
            atOpen = ms;
        }
        if (!before && music->ready()) {
            readyAt = frames;
            atStart = ms;
        }
    }
    std::printf(
        "music frames_to_heard=%d worst_frame_ms=%.2f start_frame_ms=%.2f mean_frame_ms=%.2f open_frame=%d "
        "open_frame_ms=%.2f\n",
        readyAt, worst, atStart, total / frames, openAt, atOpen);
    g.engine.audio().setDevice(nullptr);
    return readyAt < 0 ? 1 : 0;
}
