#include <gtest/gtest.h>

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
    for (const Case c : {Case{"bob", 1, 50}, {"ana", 2, 30}, {"cid", 2, 30}, {"dan", 4, 10}}) {
        const auto s = cloud.standing("board", c.player);
        ASSERT_TRUE(s) << c.player;
        EXPECT_EQ(s->rank, c.rank) << c.player;
        EXPECT_EQ(s->score, c.score) << c.player;
    }
    EXPECT_FALSE(cloud.standing("board", "eve"));
    EXPECT_FALSE(cloud.standing("other", "ana"));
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
}

}  // namespace
}  // namespace tolvane
