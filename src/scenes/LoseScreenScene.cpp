#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildLoseScreen(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
