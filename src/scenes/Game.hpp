#pragma once

namespace tv {
class Engine;
}

namespace tolvane {

// Registers the game's sprites, sounds and seven scenes with the engine.
void installGame(tv::Engine& engine);

}  // namespace tolvane
