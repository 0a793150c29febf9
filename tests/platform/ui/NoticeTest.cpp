// What the player loses is told over the game in words, each text once a launch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/world/Engine.hpp"

namespace {

TEST(Notice, EachErrorIsShownOnceInTurnForAFewSeconds) {
    tv::Engine engine(tv::EngineConfig{});
    engine.log().setEcho(false);
    engine.log().warn("a warning is not shown");
    EXPECT_FALSE(engine.notice().showing());
    engine.log().error("first");
    engine.log().error("second");
    engine.log().error("first");  // told already
    ASSERT_TRUE(engine.notice().showing());
    EXPECT_EQ(engine.notice().current(), "first");
    engine.notice().advance(tv::Notice::kShowSeconds - 0.5);
    EXPECT_EQ(engine.notice().current(), "first");
    engine.notice().advance(1.0);
    EXPECT_EQ(engine.notice().current(), "second");
    engine.notice().advance(tv::Notice::kShowSeconds);
    EXPECT_FALSE(engine.notice().showing()) << "and the first is not told again";
}

// A damaged settings file kept aside: the player reads it on the screen, not only in
// the log.
TEST(Notice, ADamagedSettingsFileIsToldOnTheScreen) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("notice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.db") << std::string(600, 'z');
    tv::Engine engine(tv::EngineConfig{});
    engine.log().setEcho(false);
    engine.store().open((dir / "settings.db").string());
    ASSERT_TRUE(engine.notice().showing());
    EXPECT_NE(engine.notice().current().find("was damaged"), std::string::npos) << engine.notice().current();
    std::filesystem::remove_all(dir);
}

}  // namespace
