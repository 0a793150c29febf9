#pragma once

namespace tv {
class Engine;
}

namespace tolvane {

// Each builds one scene's objects, in scene order.
void buildIntro(tv::Engine& engine);
void buildMainMenu(tv::Engine& engine);
void buildScoreMode(tv::Engine& engine);
void buildTutorial(tv::Engine& engine);
void buildLoseScreen(tv::Engine& engine);
void buildSettings(tv::Engine& engine);
void buildCredits(tv::Engine& engine);

}  // namespace tolvane
