/*
 * Runs PlayServicesManager inside a Harness engine, frame by frame, and checks what it asks of the
 * game services. The achievement tests install a CountingClient and look at the unlock requests
 * that follow from the score text, the perfect count or the tutorial's sentence. The tests on the
 * Manager fixture use a LocalGameServices client on a CloudFile instead, so sign-in, the overlay
 * and the leaderboard can be seen to take effect. In both groups the client is in place before the
 * manager is created.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/Catalog.hpp"
#include "platform/ui/Text.hpp"
#include "play/ColorCollapse.hpp"
#include "screens/StartGame.hpp"
#include "services/CloudFile.hpp"
#include "services/GPGSIds.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"
#include "support/SilentServices.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"
#include "tutorial/TutorialFixture.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;

// Counts the unlock requests of each frame; everything else is refused.
class CountingClient : public testing_support::SilentServices {
public:
    std::map<std::string, int> unlocks;
    // The reply is dropped without being called and nothing remembers an earlier unlock, so a
    // request repeated on the next frame is counted again.
    void unlockAchievement(std::string_view id, StatusReply) override { ++unlocks[std::string(id)]; }
};

// The score is given as the text on screen, which is where the manager reads it. The perfect count
// is a float, so a case can lie between two whole counts.
struct RuleCase {
    const char* name;
    const char* score;
    float perfect;
    // The manager repeats its request on each frame while a rule holds, hence 3 for each
    // identifier expected. The whole map is compared, so an unlock that was not expected fails the
    // case too.
    std::map<std::string, int> expected;  // over 3 frames
    // Listed and reported by its name, not its bytes.
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class Rules : public testing::TestWithParam<RuleCase> {};

TEST_P(Rules, ScoreBandsAndExactPerfectCounts) {
    const RuleCase& c = GetParam();
    Harness h;
    auto counting = std::make_unique<CountingClient>();
    // Taken before the move below: the engine owns the client from then on, and the test still
    // needs to read its counts.
    CountingClient& client = *counting;
    h.engine.setServices(std::move(counting));
    h.load(scenes::ScoreMode);
    h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    h.frames(1);
    auto* judge = h.get<ColorCollapse>(names::Player);
    ASSERT_TRUE(judge && judge->scoreText);
    h.engine.setTimeScale(0);  // keep the run from moving on
    judge->scoreText->setText(c.score);
    judge->perfectCount = c.perfect;
    // Drops whatever was requested during the set-up frame, so that exactly the three frames below
    // are counted.
    client.unlocks.clear();
    h.frames(3);
    EXPECT_EQ(client.unlocks, c.expected) << "score " << c.score << ", perfect " << c.perfect;
}

// Score rules are bands of which one holds at a time: 10 and 49 ask for beginner, 50 and 60 for
// pro alone, 120 for master, 200 for the perfect tolvaner, and 9 for nothing. Perfect rules need
// the exact count: 5, 10, 20 and 50 each ask for their own achievement, while 4.5 and 5.5 ask for
// none. An empty score text unlocks nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Rules,
    testing::Values(RuleCase{"score_9_perfect_4_5", "9", 4.5f, {}},
                    RuleCase{"score_10", "10", 0, {{GPGSIds::achievement_tolvane_beginner, 3}}},
                    RuleCase{"score_49_perfect_5_5", "49", 5.5f, {{GPGSIds::achievement_tolvane_beginner, 3}}},
                    RuleCase{"score_50_perfect_5",
                             "50",
                             5,
                             {{GPGSIds::achievement_tolvane_pro, 3}, {GPGSIds::achievement_nice_shooter, 3}}},
                    RuleCase{"score_60_perfect_10",
                             "60",
                             10,
                             {{GPGSIds::achievement_tolvane_pro, 3}, {GPGSIds::achievement_skilled_shooter, 3}}},
                    RuleCase{"score_120_perfect_20",
                             "120",
                             20,
                             {{GPGSIds::achievement_tolvane_master, 3}, {GPGSIds::achievement_shooting_master, 3}}},
                    RuleCase{"score_200_perfect_50",
                             "200",
                             50,
                             {{GPGSIds::achievement_the_perfect_tolvaner, 3},
                              {GPGSIds::achievement_the_perfect_shooter, 3}}},
                    RuleCase{"no_score_shown", "", 0, {}}),
    [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(TutorialRule, AsksEveryFrameTheExactSentenceShows) {
    Harness h;
    auto counting = std::make_unique<CountingClient>();
    CountingClient& client = *counting;
    h.engine.setServices(std::move(counting));
    h.load(scenes::Tutorial);
    h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    h.frames(1);
    auto* hoop = h.get<HoopMTutorial>(names::Hoop);
    ASSERT_TRUE(hoop && hoop->guidingTxt);
    h.engine.setTimeScale(0);
    // Near misses: the first differs from the full sentence in its capitals, the second has one
    // space too many after the comma. Neither may match.
    for (const char* near : {"you have completed the tutorial, think you are ready?",
                             "You Have Completed The Tutorial,  Think You Are Ready?"}) {
        hoop->guidingTxt->setText(near);
        h.frames(1);
    }
    EXPECT_EQ(client.unlocks[GPGSIds::achievement_ready_to_start], 0);
    hoop->guidingTxt->setText(guide::Completed);
    h.frames(4);
    // Four frames with the sentence showing give four requests; the zero above shows that no
    // earlier frame added to them.
    EXPECT_EQ(client.unlocks[GPGSIds::achievement_ready_to_start], 4);
}

// The tutorial's own words unlock it: played through, with no sentence given by the
// test, so a sentence changed on one side only cannot pass.
class TutorialPlayedThrough : public TutorialFixture {};

TEST_F(TutorialPlayedThrough, UnlocksTheAchievementBeforeTheHandOver) {
    auto counting = std::make_unique<CountingClient>();
    CountingClient& client = *counting;
    h.engine.setServices(std::move(counting));
    h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    reachFirstShot();
    tapField();
    ASSERT_TRUE(h.until([&] { return hoop().secondTime && guideShown(); }));
    clickColour(hoopColour());
    tapField();
    // The wait ends as soon as the request is seen, so the scene check after it proves that the
    // unlock came before the tutorial handed over. Using count() keeps the wait from inserting the
    // key it looks for.
    ASSERT_TRUE(h.until([&] { return client.unlocks.count(GPGSIds::achievement_ready_to_start) > 0; }));
    EXPECT_EQ(h.scene(), scenes::Tutorial);
}

class Manager : public testing::Test {
protected:
    Manager() : client(cloud.attach(h.engine)) {}
    // Members are built in this order, and client needs both cloud and h, so it has to stay last.
    // On the way out h goes before cloud, so the engine never outlives the cloud its client uses.
    CloudFile cloud;
    Harness h;
    LocalGameServices& client;
};

// The automatic sign-in waits for the menu to stand still, and happens once.
TEST_F(Manager, SignsInOnceAfterTheMenuEntrance) {
    h.engine.store().setInt(keys::ForLogIn, 1);
    h.load(scenes::MainMenu);
    auto* menu = h.get<StartGame>(names::StartManager);
    ASSERT_TRUE(menu);
    int frames = 0;
    // The flag is checked before each frame of the entrance, so a sign-in that starts too early is
    // reported with its frame. The limit of 2000 turns an entrance that never ends into a failed
    // assertion instead of a hang.
    while (menu->entrance && frames < 2000) {
        EXPECT_EQ(h.engine.store().getInt(keys::ForLogIn), 1) << "frame " << frames;
        h.frames(1);
        ++frames;
    }
    ASSERT_FALSE(menu->entrance);
    h.frames(3);
    EXPECT_EQ(h.engine.store().getInt(keys::ForLogIn), 0);
    EXPECT_TRUE(client.isSignedIn());
    EXPECT_EQ(h.engine.log().count("Logged in succesflly"), 1u);

    // Back to the menu: the new manager replaces the old one and signs in no more.
    PlayServicesManager* first = PlayServicesManager::Instance.get();
    // Persistence carries the old manager across the scene load, so it meets the one the menu
    // brings. The log count must then still be 1, as a second sign-in would add a line.
    h.engine.world().markPersistent(h.find(names::PlayServicesManager)->ref());
    h.engine.loadScene(scenes::MainMenu);
    h.frames(200);
    EXPECT_NE(PlayServicesManager::Instance.get(), first);
    int managers = 0;
    for (tv::GameObject* o : h.engine.world().ordered()) managers += o->name() == names::PlayServicesManager;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(h.engine.log().count("Logged in succesflly"), 1u);
}

TEST_F(Manager, ScreensOnlyForASignedInPlayer) {
    auto& m = h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    h.frames(1);
    m.ShowLeaderBoard();  // signed out: signs in, saying so, then opens what was asked for
    EXPECT_TRUE(m.signingInToShow());
    h.frames(3);
    EXPECT_TRUE(m.IsAuthenticated());
    EXPECT_FALSE(m.signingInToShow());
    EXPECT_TRUE(client.overlayOpen());
    h.tap(10, 10);
    EXPECT_FALSE(client.overlayOpen());

    m.UpdateLeaderBoard(42);
    h.frames(2);
    // Already signed in, so the overlay is open at once, with no frame in between, unlike the
    // first request above.
    m.ShowLeaderBoard();
    EXPECT_TRUE(client.overlayOpen());
    h.tap(10, 10);
    EXPECT_FALSE(client.overlayOpen());
    ASSERT_EQ(client.leaderboard(GPGSIds::leaderboard_best_score, 10).size(), 1u);
    EXPECT_EQ(client.leaderboard(GPGSIds::leaderboard_best_score, 10)[0].score, 42);

    // LogToGoogle is a toggle: signing out shows immediately, while signing in again needs frames
    // for the reply to arrive.
    m.LogToGoogle();
    EXPECT_FALSE(m.IsAuthenticated());
    m.LogToGoogle();
    h.frames(2);
    EXPECT_TRUE(m.IsAuthenticated());
}

}  // namespace
}  // namespace tolvane
