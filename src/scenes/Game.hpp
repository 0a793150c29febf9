#pragma once

namespace tv {
class Engine;
}

namespace tolvane {

// Registers the game's sprites, sounds and seven scenes with the engine.
void installGame(tv::Engine& engine);

// What the main menu's Daily button does: once the services know the day's challenge,
// the menu flies out to a run on its seed.
void startDailyChallenge(tv::Engine& engine);

}  // namespace tolvane
