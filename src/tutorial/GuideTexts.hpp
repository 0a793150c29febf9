#pragma once
#include <string_view>

namespace tolvane {

// The guide text's contents. The content is the tutorial's state: the launcher decides
// by it whether a tap shoots or starts the hand-over, and the tutorial's achievement
// (AchievementRules) looks for the completion sentence. Every reader spells them from
// here, so a changed sentence changes for all of them.
namespace guide {
inline constexpr std::string_view TapToShoot = "Tap The Screen To Shoot The Arrow";
inline constexpr std::string_view Great = "Great!";
inline constexpr std::string_view MatchColours =
    "Match The Arrow's And The Hoop's Colors Using The Color Menu, Then Shoot Again";
inline constexpr std::string_view Excellent = "Excellent! You Got The Trick";
inline constexpr std::string_view Completed = "You Have Completed The Tutorial, Think You Are Ready?";
inline constexpr std::string_view TouchToStart = "Touch The Screen To Start A Game";
inline constexpr std::string_view WrongColour = "You have To Match The Arrow's Color To The Hoop's Color";
}  // namespace guide

}  // namespace tolvane
