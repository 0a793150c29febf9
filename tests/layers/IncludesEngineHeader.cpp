// Compiled with the engine's own include path: its headers are reachable by their names.
#include "world/Engine.hpp"

int layerProbe() { return 0; }
