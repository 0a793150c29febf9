// The leaderboard screen over the main menu: its top rows, the player's neighbourhood
// below them, and the tabs of all time, this week and today.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/Catalog.hpp"
#include "screens/StartGame.hpp"
#include "services/CloudFile.hpp"
#include "services/LocalGameServices.hpp"
#include "services/ServicesOverlay.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;

constexpr std::int64_t kSaturday = 1798848000, kDay = 86400;  // 2027-01-02 00:00 UTC

std::size_t rowOf(const ServicesOverlay& o, const std::string& text) {
    const auto& l = o.lines();
    return static_cast<std::size_t>(std::find(l.begin(), l.end(), text) - l.begin());
}

TEST(ServicesOverlay, TabsSwitchPeriodsAndTheNeighbourhoodShowsBelowTheTop) {
    CloudFile cloud;
    std::int64_t clock = kSaturday - 7 * kDay;  // last week: all time's alone
    auto report = [&](const std::string& id, std::int64_t score) {
        LocalGameServices::Options o = cloud.options(id, "P" + id);
        o.clock = [&clock] { return clock; };
        LocalGameServices c(std::move(o));
        c.initialize();
        c.activate();
        c.signIn({});
        c.pump();
        c.reportScore(score, GPGSIds::leaderboard_best_score, {});
        c.pump();
    };
    for (int i = 0; i < 25; ++i) report(std::to_string(i), 1000 - 10 * i);
    report("ana", 825);  // 19th of all time, between 830 and 820
    clock = kSaturday + 3600;
    report("bob", 3);
    report("ana", 7);  // today's and this week's best, and no better of all time

    Harness h(1080, 1920);
    LocalGameServices::Options o = cloud.options("ana", "Ana");
    o.clock = [&clock] { return clock; };
    h.engine.setServices(std::make_unique<LocalGameServices>(std::move(o)));
    auto* client = static_cast<LocalGameServices*>(h.engine.services());
    h.engine.store().setInt(keys::FirstTime, 0);
    h.engine.store().setInt(keys::ForLogIn, 1);  // signed in once the menu stands still
    h.load(scenes::MainMenu);
    ASSERT_TRUE(h.until([&] { return !h.get<StartGame>(names::StartManager)->entrance; }));
    h.frames(3);
    ASSERT_TRUE(client->isSignedIn());
    h.click(names::LeaderboardButton);
    ASSERT_TRUE(client->overlayOpen());
    const ServicesOverlay& screen = client->shownOverlay();

    // All time: the top ten, a gap, then ranks 14 to 24 around the player's 19th.
    EXPECT_EQ(screen.period(), BoardPeriod::Period::All);
    EXPECT_EQ(screen.tabsLine(), 1u);
    EXPECT_EQ(rowOf(screen, "1.  P0   1000"), 2u);
    EXPECT_EQ(rowOf(screen, "10.  P9   910"), 11u);
    EXPECT_EQ(rowOf(screen, "..."), 12u);
    EXPECT_EQ(rowOf(screen, "14.  P13   870"), 13u);
    EXPECT_EQ(rowOf(screen, "19.  Ana (you)   825"), 18u);
    EXPECT_EQ(rowOf(screen, "24.  P22   780"), 23u);
    EXPECT_EQ(screen.lines().size(), 24u);
    // Every line still lies on the panel, above its hint.
    EXPECT_GT(ServicesOverlay::lineY(23, 1920, 24), 1920 * 0.1f + 50 + ServicesOverlay::rowHeight(1920, 24) / 2);

    const auto tap = [&](BoardPeriod::Period p) {
        const tv::Vec2 at = screen.tabAt(p, 1080, 1920);
        h.tap(at.x, at.y);
        ASSERT_TRUE(client->overlayOpen()) << "a tab keeps the screen open";
        EXPECT_EQ(screen.period(), p);
    };
    tap(BoardPeriod::Period::Week);
    EXPECT_EQ(screen.lines().size(), 4u);
    EXPECT_EQ(rowOf(screen, "1.  Ana (you)   7"), 2u);
    EXPECT_EQ(rowOf(screen, "2.  Pbob   3"), 3u);

    tap(BoardPeriod::Period::Day);
    EXPECT_EQ(rowOf(screen, "1.  Ana (you)   7"), 2u);
    clock = kSaturday + kDay;  // Sunday: today's board is a new one, this week's stays
    tap(BoardPeriod::Period::Week);
    EXPECT_EQ(rowOf(screen, "1.  Ana (you)   7"), 2u);
    tap(BoardPeriod::Period::Day);
    EXPECT_EQ(rowOf(screen, "No scores yet"), 2u);

    tap(BoardPeriod::Period::All);
    EXPECT_EQ(rowOf(screen, "19.  Ana (you)   825"), 18u);
    h.tap(540, 20);  // below the panel
    EXPECT_FALSE(client->overlayOpen());
}

}  // namespace
}  // namespace tolvane
