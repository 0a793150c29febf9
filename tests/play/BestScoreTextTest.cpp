/*
 * Checks the small texts of the heads-up display in a score run: the stored best score and the
 * label of the perfect count. The best score is put in the store before the run begins, since the
 * display is read right after the start.
 */
#include <optional>
#include <string>

#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

TEST_F(ScoreModeRun, TheHeadsUpDisplayShowsTheBestSmallAndNamesThePerfectCount) {
    // The first pass leaves the store without a best score and expects "BEST 0"; the second
    // expects "BEST 12".
    for (const std::optional<const char*> stored : {std::optional<const char*>{}, std::optional<const char*>{"12"}}) {
        if (stored) h.engine.store().setString(keys::Best, *stored);
        playing();
        ASSERT_NE(h.get<tv::Text>(names::BestScore), nullptr);
        const tv::Text& best = *h.get<tv::Text>(names::BestScore);
        EXPECT_EQ(best.text(), std::string("BEST ") + stored.value_or("0"));
        EXPECT_LT(best.fontSize() * 2, judge->scoreText->fontSize()) << "the best stays small beside the score";
    }
    // The star's count carries its own label, and the label travels with it.
    tv::GameObject& count = judge->tst->object();
    ASSERT_NE(h.get<tv::Text>(names::PerfectLabel), nullptr);
    const tv::Text& label = *h.get<tv::Text>(names::PerfectLabel);
    EXPECT_EQ(label.text(), "PERFECTS");
    // Sharing a parent is what makes the label move along with the count.
    EXPECT_EQ(label.object().parent(), count.parent());
    EXPECT_LT(label.object().position().y, count.position().y);
}

}  // namespace
