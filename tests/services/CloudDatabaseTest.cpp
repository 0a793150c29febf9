#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "services/CloudDatabase.hpp"
#include "services/CloudFile.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;

// A player's place counts only the better scores above it, so equals share a place.
TEST(CloudDatabase, StandingCountsTheBetterScoresOnly) {
    CloudFile file;
    CloudDatabase cloud(file.path());
    for (auto [id, score] : {std::pair{"ana", 30}, {"bob", 50}, {"cid", 30}, {"dan", 10}}) {
        ASSERT_TRUE(cloud.enrol(id, id));
        ASSERT_TRUE(cloud.reportScore("board", id, score));
    }
    EXPECT_TRUE(cloud.reportScore("board", "dan", 5)) << "a lower score is taken and the best kept";
    struct Case {
        const char* player;
        std::int64_t rank, score;
    };
    // A rank is one more than the number of better scores: ana and cid have just bob above them
    // and share place 2, while dan has three above him and gets 4, so place 3 stays empty.
    for (const Case c : {Case{"bob", 1, 50}, {"ana", 2, 30}, {"cid", 2, 30}, {"dan", 4, 10}}) {
        const auto s = cloud.standing("board", c.player);
        ASSERT_TRUE(s) << c.player;
        EXPECT_EQ(s->rank, c.rank) << c.player;
        EXPECT_EQ(s->score, c.score) << c.player;
    }
    // Neither a player without a score nor a board without one has a standing.
    EXPECT_FALSE(cloud.standing("board", "eve"));
    EXPECT_FALSE(cloud.standing("other", "ana"));
}

// Pages of the list join into the list, and each player's neighbourhood is the
// list's own slice around them, ties and both ends included.
TEST(CloudDatabase, PagesAndNeighbourhoodsAgreeWithTheList) {
    CloudFile file;
    CloudDatabase cloud(file.path());
    const int scores[] = {40, 10, 40, 70, 25, 10, 55, 40, 5, 90, 25, 60};
    for (int i = 0; i < 12; ++i) {
        const std::string id = "p" + std::to_string(i);
        ASSERT_TRUE(cloud.enrol(id, id));
        ASSERT_TRUE(cloud.reportScore("board", id, scores[i]));
    }
    const std::vector<CloudDatabase::Row> list = cloud.leaderboard("board", 100);
    ASSERT_EQ(list.size(), 12u);
    std::vector<CloudDatabase::Row> paged;
    for (std::int64_t skip = 0; skip < 15; skip += 5)
        for (const auto& r : cloud.leaderboard("board", 5, skip)) paged.push_back(r);
    ASSERT_EQ(paged.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(paged[i].playerId, list[i].playerId) << i;
        EXPECT_EQ(paged[i].rank, cloud.standing("board", list[i].playerId)->rank) << i;
    }
    for (std::size_t at = 0; at < list.size(); ++at) {
        const auto near = cloud.around("board", list[at].playerId, 2);
        const std::size_t from = at < 2 ? 0 : at - 2, to = std::min(list.size(), at + 3);
        ASSERT_EQ(near.size(), to - from) << list[at].playerId;
        for (std::size_t i = from; i < to; ++i) {
            EXPECT_EQ(near[i - from].playerId, list[i].playerId) << list[at].playerId;
            EXPECT_EQ(near[i - from].rank, list[i].rank) << list[at].playerId;
        }
    }
    EXPECT_TRUE(cloud.around("board", "nobody", 2).empty());
}

TEST(CloudDatabase, EachSaveIsItsPlayersAndEveryCommitAVersion) {
    CloudFile file;
    CloudDatabase cloud(file.path());
    EXPECT_EQ(cloud.newestVersion("ana", "Best"), 0) << "nothing saved yet";
    ASSERT_TRUE(cloud.commit("ana", "Best", "first", {'1'}));
    ASSERT_TRUE(cloud.commit("ana", "Best", "second", {}));
    ASSERT_TRUE(cloud.commit("bob", "Best", "his", {'b'}));
    EXPECT_EQ(cloud.newestVersion("ana", "Best"), 2);
    std::vector<std::uint8_t> data{'x'};
    ASSERT_TRUE(cloud.readVersion("ana", "Best", 1, data));
    EXPECT_EQ(data, std::vector<std::uint8_t>{'1'});
    ASSERT_TRUE(cloud.readVersion("ana", "Best", 2, data));
    EXPECT_TRUE(data.empty()) << "an empty save is kept as empty";
    EXPECT_FALSE(cloud.readVersion("ana", "Best", 3, data));
    std::string description;
    EXPECT_EQ(cloud.latestSave("bob", "Best", &description), std::vector<std::uint8_t>{'b'});
    EXPECT_EQ(description, "his");

    // A short history: each commit tells its version, and the oldest beyond the kept
    // ones go, of that player's save alone.
    const std::int64_t last = 2 + CloudDatabase::kOlderVersionsKept + 2;
    for (std::int64_t v = 3; v <= last; ++v) {
        std::int64_t version = 0;
        ASSERT_TRUE(cloud.commit("ana", "Best", "again", {static_cast<std::uint8_t>(v)}, &version));
        EXPECT_EQ(version, v);
    }
    for (std::int64_t v = 1; v <= last; ++v)
        EXPECT_EQ(cloud.readVersion("ana", "Best", v, data), v >= last - CloudDatabase::kOlderVersionsKept) << v;
    EXPECT_EQ(data, std::vector<std::uint8_t>{static_cast<std::uint8_t>(last)});
    EXPECT_TRUE(cloud.readVersion("bob", "Best", 1, data));
}

// A start makes no use of the cloud: a file already there is left as it is, nothing
// beside it, until the first use finds it damaged (or well); what the path alone tells
// is known at once.
TEST(CloudDatabase, AFileAlreadyThereIsOpenedAtItsFirstUse) {
    namespace fs = std::filesystem;
    CloudFile file;
    const fs::path dir = fs::path(file.path()).parent_path();
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    };
    const std::string damaged = "not a database, nor anything SQLite knows";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the database gets the path.
    std::ofstream(file.path(), std::ios::binary) << damaged;
    CloudDatabase cloud(file.path());
    EXPECT_FALSE(cloud.unusable());
    EXPECT_EQ(names(), std::vector<std::string>{"cloud.db"}) << "opened before its first use";
    EXPECT_FALSE(cloud.standing("board", "ana"));
    ASSERT_FALSE(cloud.keptAs().empty()) << "the first use finds the damage";
    std::ifstream kept(cloud.keptAs(), std::ios::binary);
    // The damaged content is moved aside unchanged and can be read back from the path that
    // keptAs() names.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
    EXPECT_TRUE(cloud.enrol("ana", "Ana")) << "and a fresh file takes the writes";

    fs::create_directory(dir / "folder.db");
    CloudDatabase folder((dir / "folder.db").string());
    EXPECT_TRUE(folder.unusable()) << "known at the start";
}

// Asked to, a missing file too waits for the first use (a page's first frame comes
// sooner for it); a path that cannot hold one is still known at the start.
TEST(CloudDatabase, AMissingFileCanWaitForItsFirstUse) {
    namespace fs = std::filesystem;
    CloudFile file;
    {
        CloudDatabase cloud(file.path(), {}, true);
        EXPECT_FALSE(cloud.unusable());
        EXPECT_FALSE(fs::exists(file.path())) << "made before its first use";
        EXPECT_TRUE(cloud.enrol("ana", "Ana"));
        EXPECT_TRUE(cloud.reportScore("board", "ana", 12));
    }
    CloudDatabase again(file.path());
    const auto s = again.standing("board", "ana");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->score, 12);

    const fs::path folder = fs::path(file.path()).parent_path() / "folder.db";
    fs::create_directory(folder);
    EXPECT_TRUE(CloudDatabase(folder.string(), {}, true).unusable()) << "known at the start";
}

}  // namespace
}  // namespace tolvane
