/*
 * Turns the current state of play, tutorial and menu into answers for the game services. The find
 * methods look up a component by its object's name, and the other methods judge what was found.
 * Nothing is remembered between calls, so the same unlock is returned for as long as its condition
 * holds.
 */
#include "services/AchievementRules.hpp"

#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "play/ColorCollapse.hpp"
#include "screens/StartGame.hpp"
#include "services/GPGSIds.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

namespace {

struct Band {
    int atLeast;
    const char* id;
};
// First match from the top; a score band sends only while the score lies inside it.
constexpr Band kScoreBands[] = {
    {200, GPGSIds::achievement_the_perfect_tolvaner},
    {100, GPGSIds::achievement_tolvane_master},
    {50, GPGSIds::achievement_tolvane_pro},
    {10, GPGSIds::achievement_tolvane_beginner},
};

// Compared with ==, which is reliable here because whole numbers this small are exact in a float.
struct Exact {
    float count;
    const char* id;
};
constexpr Exact kPerfectCounts[] = {
    {5.0f, GPGSIds::achievement_nice_shooter},
    {10.0f, GPGSIds::achievement_skilled_shooter},
    {20.0f, GPGSIds::achievement_shooting_master},
    {50.0f, GPGSIds::achievement_the_perfect_shooter},
};

}  // namespace

// Relies on the table running from high to low: 120 fails 200 and matches 100. Below 10 there is
// no match.
const char* AchievementRules::scoreAchievement(int shownScore) {
    for (const Band& b : kScoreBands)
        if (shownScore >= b.atLeast) return b.id;
    return nullptr;
}

// Needs an exact hit: 10 gives an id, 11 gives null.
const char* AchievementRules::perfectAchievement(float perfectCount) {
    for (const Exact& e : kPerfectCounts)
        if (perfectCount == e.count) return e.id;
    return nullptr;
}

tv::Ref<ColorCollapse> AchievementRules::findJudge(tv::Engine& engine) {
    return tv::findPartner<ColorCollapse>(engine, names::Player);
}

// Score text that is missing or does not parse leaves the first entry null, and the perfect count
// is still judged.
std::array<const char*, 2> AchievementRules::runUnlocks(const ColorCollapse& judge) {
    const char* byScore = nullptr;
    if (judge.scoreText)
        if (const std::optional<int> shown = parseScoreText(judge.scoreText->text()))
            byScore = scoreAchievement(*shown);
    return {byScore, perfectAchievement(judge.perfectCount)};
}

// Compares the displayed text itself, so the tutorial must show guide::Completed unchanged for
// this to be true.
bool AchievementRules::tutorialCompleted(tv::Engine& engine) {
    const tv::Ref<HoopMTutorial> hoop = tv::findPartner<HoopMTutorial>(engine, names::Hoop);
    return hoop && hoop->guidingTxt && hoop->guidingTxt->text() == guide::Completed;
}

tv::Ref<StartGame> AchievementRules::findMenu(tv::Engine& engine) {
    return tv::findPartner<StartGame>(engine, names::StartManager);
}

bool AchievementRules::menuStandsStill(const StartGame& menu) { return !menu.entrance; }

}  // namespace tolvane
