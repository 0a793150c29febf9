#include "scenes/Scenes.hpp"

#include "platform/Engine.hpp"

namespace tolvane {

void buildIntro(tv::Engine& engine) { (void)engine; }

}  // namespace tolvane
