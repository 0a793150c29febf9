// A best reaches the leaderboard even when the program ends on the frame it was
// reached, and a best reached while signed out is sent after the next sign-in.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/Catalog.hpp"
#include "services/CloudFile.hpp"
#include "services/GPGSIds.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;

std::optional<std::int64_t> boardEntry(const CloudFile& cloud, const std::string& player) {
    LocalGameServices reader(cloud.options(player, player));
    for (const LocalGameServices::Row& r : reader.leaderboard(GPGSIds::leaderboard_best_score, 100))
        if (r.playerId == player) return r.score;
    return std::nullopt;
}

// One device: a game with a manager on the given cloud.
struct Device {
    explicit Device(CloudFile& cloud, const std::string& player = "ana")
        : h(std::make_unique<Harness>()), client(&cloud.attach(h->engine, player, player)) {
        manager = &h->engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
        h->engine.world().markPersistent(h->find(names::PlayServicesManager)->ref());
        h->frames(1);
    }
    void signIn() {
        manager->SignIn();
        h->frames(6);
    }
    // A run that ended on score, shown on the result screen for one frame.
    void endRun(int score) {
        h->engine.store().setInt(keys::Score, score);
        h->engine.store().setString(keys::Time, "00:30:00");
        h->engine.loadScene(scenes::LoseScreen);
        h->frames(2);
    }
    std::unique_ptr<Harness> h;
    LocalGameServices* client;
    PlayServicesManager* manager;
};

// The program is gone right after the frame that set the new best: no reply was
// ever delivered, and the board has the score all the same.
TEST(LeaderboardCatchUp, BestReportedOnTheLastFrameIsKept) {
    CloudFile cloud;
    {
        Device d(cloud);
        d.signIn();
        d.endRun(44);
        ASSERT_EQ(d.h->engine.store().getString(keys::Best), "44");
        EXPECT_GT(d.client->pendingReplies(), 0u);
    }
    EXPECT_EQ(boardEntry(cloud, "ana"), 44);
}

// Whether the best of this device is sent after a sign-in, by who the device's best
// belongs to and what the board already holds.
struct CatchUpCase {
    const char* name;
    const char* currentUser;  // null: no player stored on the device yet
    std::optional<std::int64_t> entry;
    std::optional<std::int64_t> expect;
    // Listed and reported by its name, not its bytes.
    friend void PrintTo(const CatchUpCase& c, std::ostream* os) { *os << c.name; }
};

class CatchUp : public testing::TestWithParam<CatchUpCase> {};

TEST_P(CatchUp, AfterSignIn) {
    const CatchUpCase& c = GetParam();
    CloudFile cloud;
    if (c.entry) {
        Device other(cloud);
        other.signIn();
        other.manager->UpdateLeaderBoard(static_cast<int>(*c.entry));
    }
    Device d(cloud);
    d.h->engine.store().setString(keys::Best, "83");
    d.h->engine.store().setString(keys::BestTime, "01:22:09");
    if (c.currentUser) d.h->engine.store().setString(keys::CurrentUser, c.currentUser);
    d.signIn();
    d.h->frames(4);
    EXPECT_EQ(boardEntry(cloud, "ana"), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Cases, CatchUp,
                         testing::Values(CatchUpCase{"FreshDeviceNoEntry", nullptr, std::nullopt, 83},
                                         CatchUpCase{"SamePlayerLowerEntry", "ana", 6, 83},
                                         CatchUpCase{"SamePlayerHigherEntry", "ana", 90, 90},
                                         CatchUpCase{"AnotherPlayersBest", "bob", 6, 6},
                                         CatchUpCase{"AnotherPlayersBestNoEntry", "bob", std::nullopt, std::nullopt}),
                         [](const auto& i) { return std::string(i.param.name); });

// A best made signed out is refused then, and reaches the board at the next sign-in,
// in this launch or the next one.
TEST(LeaderboardCatchUp, BestMadeOfflineReachesTheBoardAtTheNextSignIn) {
    CloudFile cloud;
    Device d(cloud);
    d.endRun(31);
    ASSERT_EQ(d.h->engine.store().getString(keys::Best), "31");
    d.h->frames(3);
    EXPECT_EQ(boardEntry(cloud, "ana"), std::nullopt);
    d.signIn();
    d.h->frames(3);
    EXPECT_EQ(boardEntry(cloud, "ana"), 31);
}

}  // namespace
}  // namespace tolvane
