#pragma once
#include <string_view>

namespace tv {
class Engine;
struct AudioClip;
}  // namespace tv

namespace tolvane {

// The game's sounds, each synthesised once, the first time it plays. Their lengths are
// known from the start and matter: game rules wait for the effects source to fall silent.
struct Sounds {
    static void install(tv::Engine& engine);
    static const tv::AudioClip* get(tv::Engine& engine, std::string_view name);
};

// Clip names: "click", "success", "hitSide", "hitTop", "loser", "cheer", "newBest",
// "music" (the background loop).

}  // namespace tolvane
