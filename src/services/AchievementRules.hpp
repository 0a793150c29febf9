#pragma once
#include <array>

#include "platform/world/Handle.hpp"

namespace tv {
class Engine;
}

namespace tolvane {

class ColorCollapse;
class StartGame;

// The rules by which the game services follow play: the achievements a run and the
// tutorial unlock, and whether the main menu stands still for the automatic sign-in.
// The one place in services/ that reads the state of play, the tutorial and the menu;
// the manager asks it every frame and sends what it answers.
class AchievementRules {
public:
    // The achievement a shown score unlocks (the highest band it reaches), and the one
    // an exact perfect count unlocks; null where a rule unlocks nothing.
    static const char* scoreAchievement(int shownScore);
    static const char* perfectAchievement(float perfectCount);

    // The run's judge on "Player", whose score text and perfect count the run's rules read.
    static tv::Ref<ColorCollapse> findJudge(tv::Engine& engine);
    // This frame's unlocks of a run: by shown score, then by perfect count; null for none.
    static std::array<const char*, 2> runUnlocks(const ColorCollapse& judge);

    // True while the tutorial's guide text says the tutorial is complete.
    static bool tutorialCompleted(tv::Engine& engine);

    // The main menu's component on "startManager", and whether its entrance is over.
    static tv::Ref<StartGame> findMenu(tv::Engine& engine);
    static bool menuStandsStill(const StartGame& menu);
};

}  // namespace tolvane
