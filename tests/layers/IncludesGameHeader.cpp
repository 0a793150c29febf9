// Compiled with the engine's own include path: a game header must not be found, so this
// file must fail to compile. If it ever builds, the engine can reach into the game.
#include "play/ColorCollapse.hpp"

int layerProbe() { return 0; }
