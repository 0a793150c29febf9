/*
 * Checks the local game services through clients that share one cloud file, so what one client
 * stores can be read by another. Requests are queued with a callback, and the replies arrive when
 * that same client is pumped. Each test therefore pumps after a request and before it looks at the
 * result. The two helpers below wrap that pairing for sign-in and for opening a save.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/CloudFile.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"

namespace tolvane {
namespace {

using Client = tv::GameServicesClient;
using testing_support::CloudFile;

// The pump delivers the sign-in reply, so the caller gets a client that is ready for requests.
// Calling this twice with one id gives two devices of the same player.
std::unique_ptr<LocalGameServices> signedIn(const CloudFile& cloud, const std::string& id) {
    auto c = std::make_unique<LocalGameServices>(cloud.options(id, id));
    c->initialize();
    c->activate();
    c->signIn({});
    c->pump();
    return c;
}

// The callback writes to a local by reference, which holds because the pump runs it before this
// function returns.
Client::SaveHandle open(LocalGameServices& c) {
    Client::SaveHandle h;
    c.openSave("Best", Client::DataSource::ReadCacheOrNetwork, Client::ConflictPolicy::UseMostRecentlySaved,
               [&](Client::Status, Client::SaveHandle s) { h = s; });
    c.pump();
    return h;
}

TEST(LocalGameServices, CloudFileIsItsUsersAlone) {
    CloudFile cloud;
    LocalGameServices c(cloud.options("ana", "Ana"));
    ASSERT_TRUE(c.cloudOpen());
    struct stat st {};
    ASSERT_EQ(::stat(cloud.path().c_str(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LocalGameServices, RefusesWhileSignedOutAndAnswersOnlyInPump) {
    CloudFile cloud;
    LocalGameServices c(cloud.options("ana", "Ana"));
    c.initialize();
    c.activate();
    int answers = 0;
    // Starts true so that only a delivered refusal can make it false.
    bool ok = true;
    c.unlockAchievement(GPGSIds::achievement_tolvane_pro, [&](bool s) { ++answers, ok = s; });
    EXPECT_EQ(answers, 0);
    c.pump();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.unlockedAt(GPGSIds::achievement_tolvane_pro), 0);
}

TEST(LocalGameServices, UnlockAgainKeepsTheFirstAndBoardKeepsTheBest) {
    CloudFile cloud;
    auto ana = signedIn(cloud, "ana");
    auto bob = signedIn(cloud, "bob");
    ana->unlockAchievement(GPGSIds::achievement_nice_shooter, {});
    ana->pump();
    const std::int64_t first = ana->unlockedAt(GPGSIds::achievement_nice_shooter);
    ASSERT_NE(first, 0);
    ana->unlockAchievement(GPGSIds::achievement_nice_shooter, {});
    ana->pump();
    EXPECT_EQ(ana->unlockedAt(GPGSIds::achievement_nice_shooter), first);

    // The lower score goes second: a board that kept the latest would show 12, not 30.
    for (std::int64_t s : {30, 12}) ana->reportScore(s, GPGSIds::leaderboard_best_score, {});
    bob->reportScore(40, GPGSIds::leaderboard_best_score, {});
    ana->pump();
    bob->pump();
    const auto rows = ana->leaderboard(GPGSIds::leaderboard_best_score, 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].playerId, "bob");
    EXPECT_EQ(rows[1].score, 30);
    ana->showLeaderboards();
    EXPECT_TRUE(ana->overlayOpen());
}

// Two devices open the same version and both write: the one saved last is what
// the next open finds.
TEST(LocalGameServices, ConflictKeepsTheMostRecentSave) {
    CloudFile cloud;
    auto one = signedIn(cloud, "ana");
    auto two = signedIn(cloud, "ana");
    // Both handles must be taken before either commit, or the second would simply build on the
    // first and there would be no conflict.
    const Client::SaveHandle a = open(*one), b = open(*two);
    one->commitSave(a, "one", {'1'}, {});
    one->pump();
    two->commitSave(b, "two", {'2'}, {});
    two->pump();
    std::vector<std::uint8_t> read;
    // Opens afresh to see the stored result, as the handle in a predates both commits.
    one->readSave(open(*one), [&](Client::Status, std::vector<std::uint8_t> d) { read = d; });
    one->pump();
    EXPECT_EQ(read, std::vector<std::uint8_t>{'2'});
}

TEST(LocalGameServices, TitlesFromIdentifiers) {
    EXPECT_EQ(LocalGameServices::titleOf("achievement_tolvane_pro"), "Tolvane Pro");
    EXPECT_EQ(LocalGameServices::titleOf("achievement_the_perfect_tolvaner"), "The Perfect Tolvaner");
}

}  // namespace
}  // namespace tolvane
