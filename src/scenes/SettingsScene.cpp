#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildSettings(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
