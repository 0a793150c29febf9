#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildMainMenu(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
