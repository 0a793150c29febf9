#pragma once
#include <array>
#include <string_view>

namespace tolvane {

// The identifiers of the game's achievements and its leaderboard. The local client
// makes its titles from them ("achievement_tolvane_pro" shows as "Tolvane Pro"), so
// each value is its own name.
class GPGSIds {
public:
    static constexpr const char* achievement_tolvane_pro = "achievement_tolvane_pro";
    static constexpr const char* achievement_skilled_shooter = "achievement_skilled_shooter";
    static constexpr const char* achievement_tolvane_beginner = "achievement_tolvane_beginner";
    static constexpr const char* achievement_the_perfect_shooter = "achievement_the_perfect_shooter";
    static constexpr const char* achievement_nice_shooter = "achievement_nice_shooter";
    static constexpr const char* achievement_the_perfect_tolvaner = "achievement_the_perfect_tolvaner";
    static constexpr const char* achievement_ready_to_start = "achievement_ready_to_start";
    static constexpr const char* achievement_shooting_master = "achievement_shooting_master";
    static constexpr const char* achievement_tolvane_master = "achievement_tolvane_master";
    static constexpr const char* leaderboard_best_score = "leaderboard_best_score";

    // Every achievement, in the order the achievements screen lists them.
    static constexpr std::array<std::string_view, 9> achievements{
        achievement_ready_to_start,  achievement_tolvane_beginner,     achievement_tolvane_pro,
        achievement_tolvane_master,  achievement_the_perfect_tolvaner, achievement_nice_shooter,
        achievement_skilled_shooter, achievement_shooting_master,      achievement_the_perfect_shooter,
    };
};

}  // namespace tolvane
