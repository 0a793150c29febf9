#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildCredits(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
