/*
 * Runs LocalGameServices clients against a CloudFile and checks what they store and report: the
 * file's mode, achievements, leaderboards, saved games and titles. Clients built on one CloudFile
 * see each other's data, which is how the tests stand for two players or for two devices of one
 * player. Answers to requests arrive in pump(), so the helpers and tests ask, pump, and only then
 * look at the result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/BoardPeriod.hpp"
#include "services/CloudFile.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"

namespace tolvane {
namespace {

using Client = tv::GameServicesClient;
using testing_support::CloudFile;

std::unique_ptr<LocalGameServices> signedIn(const CloudFile& cloud, const std::string& id) {
    auto c = std::make_unique<LocalGameServices>(cloud.options(id, id));
    c->initialize();
    c->activate();
    c->signIn({});
    c->pump();
    return c;
}

// The callback writes to the local h by reference, so the reply has to come within this one pump;
// a later one would write to a variable that is gone. The status is ignored, and without a reply
// the caller gets a default handle.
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
    // The mask drops the file type bits from st_mode; 0600 leaves read and write to the owner and
    // nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LocalGameServices, RefusesWhileSignedOutAndAnswersOnlyInPump) {
    CloudFile cloud;
    LocalGameServices c(cloud.options("ana", "Ana"));
    c.initialize();
    c.activate();
    int answers = 0;
    // Starts true, so the false expected below can only have come from the reply.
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
    // Zero stands for not unlocked, so it is ruled out first; otherwise two failed unlocks would
    // compare as equal.
    ASSERT_NE(first, 0);
    ana->unlockAchievement(GPGSIds::achievement_nice_shooter, {});
    ana->pump();
    EXPECT_EQ(ana->unlockedAt(GPGSIds::achievement_nice_shooter), first);

    // The later 12 must not replace ana's 30. With bob's 40 the rows come highest first: bob, then
    // ana with 30.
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

// Today's board starts empty at 00:00 UTC and this week's at Monday 00:00 UTC; all
// time's keeps every report. 2027-01-02 is a Saturday.
TEST(LocalGameServices, PeriodBoardsStartEmptyAtTheirBoundaries) {
    constexpr std::int64_t kSaturday = 1798848000, kDay = 86400;
    CloudFile cloud;
    // One second before Sunday. Both clients read this variable by reference, so moving it moves
    // time for both, and it must outlive them.
    std::int64_t clock = kSaturday + kDay - 1;
    auto player = [&](const std::string& id) {
        LocalGameServices::Options o = cloud.options(id, id);
        o.clock = [&clock] { return clock; };
        auto c = std::make_unique<LocalGameServices>(std::move(o));
        c->initialize();
        c->activate();
        c->signIn({});
        c->pump();
        return c;
    };
    auto ana = player("ana"), bob = player("bob");
    ana->reportScore(30, GPGSIds::leaderboard_best_score, {});
    ana->pump();
    clock = kSaturday + kDay;  // Sunday
    bob->reportScore(10, GPGSIds::leaderboard_best_score, {});
    bob->pump();

    using P = BoardPeriod::Period;
    struct Case {
        std::int64_t at;
        P period;
        std::vector<std::string> players;
    };
    // Ana reports 30 in Saturday's last second and bob 10 in Sunday's first, so their days differ
    // but their week is the same. That week runs from kSaturday - 5 * kDay, a Monday, to the
    // second before kSaturday + 2 * kDay, where both period boards are empty again. Names are in
    // score order, so ana comes before bob.
    const Case cases[] = {
        {kSaturday + kDay - 1, P::Day, {"ana"}},
        {kSaturday + kDay - 1, P::Week, {"ana", "bob"}},
        {kSaturday + kDay, P::Day, {"bob"}},
        {kSaturday + 2 * kDay - 1, P::Week, {"ana", "bob"}},
        {kSaturday + 2 * kDay, P::Week, {}},
        {kSaturday + 2 * kDay, P::Day, {}},
        {kSaturday + 2 * kDay, P::All, {"ana", "bob"}},
        {kSaturday - 5 * kDay, P::Week, {"ana", "bob"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // The period's board is chosen by c.at alone; the clients' clock stays on Sunday
        // throughout.
        for (const auto& r :
             ana->leaderboard(BoardPeriod::boardOf(GPGSIds::leaderboard_best_score, c.period, c.at), 10))
            shown.push_back(r.playerId);
        EXPECT_EQ(shown, c.players) << c.at << " " << BoardPeriod::nameOf(c.period);
    }
}

// Two devices open the same version and both write: the one saved last is what
// the next open finds.
TEST(LocalGameServices, ConflictKeepsTheMostRecentSave) {
    CloudFile cloud;
    auto one = signedIn(cloud, "ana");
    auto two = signedIn(cloud, "ana");
    // Both handles are taken before either commit, so the second commit meets a version changed
    // since it was opened.
    const Client::SaveHandle a = open(*one), b = open(*two);
    one->commitSave(a, "one", {'1'}, {});
    one->pump();
    two->commitSave(b, "two", {'2'}, {});
    two->pump();
    std::vector<std::uint8_t> read;
    // Device one opens again and reads, though device two wrote last, so the bytes must have come
    // through the shared cloud.
    one->readSave(open(*one), [&](Client::Status, std::vector<std::uint8_t> d) { read = d; });
    one->pump();
    EXPECT_EQ(read, std::vector<std::uint8_t>{'2'});
}

// The leading "achievement_" is dropped, underscores become spaces and each word gets a capital,
// "The" included.
TEST(LocalGameServices, TitlesFromIdentifiers) {
    EXPECT_EQ(LocalGameServices::titleOf("achievement_tolvane_pro"), "Tolvane Pro");
    EXPECT_EQ(LocalGameServices::titleOf("achievement_the_perfect_tolvaner"), "The Perfect Tolvaner");
}

}  // namespace
}  // namespace tolvane
