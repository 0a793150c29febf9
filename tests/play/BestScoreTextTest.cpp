/*
 * Checks the best-score text of a scored run: its content and size after loading, then how it
 * follows the score once the stored best is passed. Both tests write the best to the store before
 * playing() loads the scene. The second then sets the score text by hand and steps frames with
 * time stopped.
 */
#include <optional>
#include <string>

#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

TEST_F(ScoreModeRun, TheHeadsUpDisplayShowsTheBestSmallAndNamesThePerfectCount) {
    // The empty case has to come first: both passes share one store, so a best written by the
    // second would still be there.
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
    EXPECT_EQ(label.object().parent(), count.parent());
    EXPECT_LT(label.object().position().y, count.position().y);
}

TEST_F(ScoreModeRun, PassingTheBestShowsANewBestMomentAndTheBestFollowsTheScore) {
    h.engine.store().setString(keys::Best, "2");
    playing(true);
    tv::Text& best = *h.get<tv::Text>(names::BestScore);
    auto banner = [&] { return h.get<tv::Text>("NewBestBanner"); };
    // Held still, so the judge's fixed step does not write its own score over these.
    h.engine.setTimeScale(0.0f);
    // "1" is below the stored best and "2" only equals it, so a tie is no new best.
    for (const char* s : {"1", "2"}) {
        judge->scoreText->setText(s);
        h.frames(1);
        EXPECT_EQ(banner(), nullptr) << "not passed yet at " << s;
    }
    EXPECT_EQ(best.text(), "BEST 2");
    judge->scoreText->setText("3");
    h.frames(1);
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->text(), "NEW BEST");
    EXPECT_EQ(best.text(), "BEST 3");
    // The time scale is still 0 here, so the banner has to leave without game time passing.
    h.frames(100);
    EXPECT_EQ(banner(), nullptr) << "a moment, then gone";
    judge->scoreText->setText("4");
    h.frames(1);
    EXPECT_EQ(banner(), nullptr) << "once a run";
    EXPECT_EQ(best.text(), "BEST 4");
}

}  // namespace
