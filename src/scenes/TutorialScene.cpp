#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildTutorial(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
