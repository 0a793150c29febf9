#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildScoreMode(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
