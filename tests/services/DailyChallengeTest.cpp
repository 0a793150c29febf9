// The day's challenge with the local services: one seed a UTC day, the menu's Daily
// button into a run on it, every attempt on the day's board (and no other day's), the
// rank of the day on the result screen, and the kept recording of the day's best
// replaying to the score its row shows.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Catalog.hpp"
#include "platform/ui/Text.hpp"
#include "play/HoopMovement.hpp"
#include "run/RunCheck.hpp"
#include "run/RunRecorder.hpp"
#include "run/RunWatcher.hpp"
#include "screens/StartGame.hpp"
#include "services/BoardPeriod.hpp"
#include "services/CloudFile.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"
#include "services/ServicesOverlay.hpp"
#include "start/Session.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kJan2 = 1798848000;  // 2027-01-02 00:00:00 UTC

TEST(DailyChallengeDay, TheDateAloneMakesTheSeed) {
    struct Case {
        std::int64_t at;
        const char* day;
        std::int64_t left;
    };
    const Case cases[] = {
        {kJan2, "2027-01-02", kDay}, {kJan2 + kDay - 1, "2027-01-02", 1}, {kJan2 - 1, "2027-01-01", 1},
        {0, "1970-01-01", kDay},     {951782400, "2000-02-29", kDay},  // a leap day
        {-1, "1969-12-31", 1},
    };
    for (const Case& c : cases) {
        const auto ch = DailyChallenge::localAt(c.at);
        EXPECT_EQ(ch.day, c.day) << c.at;
        EXPECT_EQ(ch.secondsLeft, c.left) << c.at;
        EXPECT_EQ(ch.board, DailyChallenge::boardOf(c.day));
        std::string day;
        EXPECT_TRUE(DailyChallenge::isChallengeBoard(ch.board, &day));
        EXPECT_EQ(day, c.day);
    }
    // Any moment of one day gives its seed; the next day and a secret give others.
    EXPECT_EQ(DailyChallenge::localAt(kJan2).seed, DailyChallenge::localAt(kJan2 + 5000).seed);
    EXPECT_NE(DailyChallenge::localAt(kJan2).seed, DailyChallenge::localAt(kJan2 + kDay).seed);
    EXPECT_NE(DailyChallenge::seedOf("2027-01-02"), DailyChallenge::seedOf("2027-01-02", "secret"));
    EXPECT_FALSE(DailyChallenge::isChallengeBoard("leaderboard_best_score"));
    EXPECT_FALSE(DailyChallenge::isChallengeBoard("daily_challenge_2027012"));
    EXPECT_EQ(DailyChallenge::boardOf("2027-01-02"), "daily_challenge_20270102");
    EXPECT_EQ(DailyChallenge::countdown(5 * 3600 + 12 * 60 + 33), "05:12:33");
}

// One player's game on a cloud shared by all, its clock set by the test.
struct Player {
    Player(CloudFile& cloud, const std::string& id, std::uint64_t engineSeed, std::int64_t* clock)
        : h(1080, 1920, engineSeed) {
        LocalGameServices::Options o = cloud.options(id, id);
        o.clock = [clock] { return *clock; };
        o.runOf = [this](std::int64_t score) { return runs ? runs->proofOf(score) : std::string(); };
        h.engine.setServices(std::make_unique<LocalGameServices>(std::move(o)));
        client = static_cast<LocalGameServices*>(h.engine.services());
        h.engine.store().setInt(keys::FirstTime, 0);
        h.load(scenes::MainMenu);
        runs = std::make_unique<run::RunRecorder>(h.engine, "");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            runs->beforeFrame(1.0 / 50.0);
            h.frames(1);
            runs->afterFrame();
        }
    }
    template <class Pred>
    bool until(Pred pred, int limit = 6000) {
        for (int i = 0; i < limit && !pred(); ++i) frames(1);
        return pred();
    }
    // The Daily button, as a finger presses it, then on into the run.
    void startDaily() {
        ASSERT_TRUE(until([&] { return !h.get<StartGame>(names::StartManager)->entrance; }));
        h.click(names::DailyButton);
        ASSERT_TRUE(until([&] { return h.scene() == scenes::ScoreMode; }));
    }
    // The random draws every hoop of the run comes from, as the run starts, and where
    // the first hoop is and how fast it drifts a second later.
    std::string firstHoops() {
        std::string drawn = h.engine.random().state();
        frames(50);
        HoopMovement* hoop = h.get<HoopMovement>(names::Hoop);
        const tv::Vec3 p = h.find(names::Hoop)->position();
        return drawn + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(hoop->JumpForce);
    }
    std::string text(const char* name) { return h.get<tv::Text>(name)->text(); }

    Harness h;
    LocalGameServices* client = nullptr;
    std::unique_ptr<run::RunRecorder> runs;
};

TEST(DailyChallengeRun, TwoPlayersMeetTheSameHoopsAndTheDayKeepsItsOwnBoard) {
    CloudFile cloud;
    std::int64_t clock = kJan2 + 3600;
    // Different engines' seeds: only the day's seed can make their hoops agree.
    Player ana(cloud, "ana", 11, &clock), bob(cloud, "bob", 987654, &clock);
    ana.startDaily();
    bob.startDaily();
    EXPECT_TRUE(ana.h.find(names::DailyMark));
    EXPECT_EQ(ana.firstHoops(), bob.firstHoops());

    // No shot: the hoop sinks and the run ends, an attempt all the same.
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::LoseScreen; }));
    ana.frames(5);
    const std::string today = DailyChallenge::boardOf("2027-01-02");
    const std::string tomorrow = DailyChallenge::boardOf("2027-01-03");
    ASSERT_EQ(ana.client->leaderboard(today, 10).size(), 1u);
    EXPECT_TRUE(ana.client->leaderboard(tomorrow, 10).empty());
    EXPECT_EQ(ana.text(names::DailyText), "TODAY'S RANK 1");
    // Counted from the services' answer an hour into the day, a few seconds less on a
    // slow machine.
    const std::string next = ana.text("NextDailyText");
    EXPECT_TRUE(next == "Next challenge in 23:00:00" || next.starts_with("Next challenge in 22:59:")) << next;

    // The kept recording plays again to the score its row shows.
    const auto kept = ana.client->runAt(today, 1);
    ASSERT_TRUE(kept && !kept->recording.empty());
    const run::RunVerdict v = run::replayRun(kept->recording);
    EXPECT_TRUE(v.ended) << v.why;
    EXPECT_EQ(v.score, kept->score);

    // Play again on the next day: the run is still the one chosen on the menu's day.
    clock += kDay;
    ana.h.click(names::PlayAgainButton);
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::ScoreMode; }));
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::LoseScreen; }));
    ana.frames(5);
    EXPECT_TRUE(ana.client->leaderboard(tomorrow, 10).empty());
    CloudDatabase db(cloud.path());
    EXPECT_EQ(db.attempts(today, "ana"), 2);
    EXPECT_EQ(db.attempts(tomorrow, "ana"), 0);

    // A plain run from the menu is no challenge: no mark, no report to a day's board.
    ana.h.click(names::HomeButton);
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::MainMenu; }));
    ASSERT_TRUE(ana.until([&] { return !ana.h.get<StartGame>(names::StartManager)->entrance; }));
    ana.h.click(names::StartButton);
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::ScoreMode; }));
    EXPECT_FALSE(ana.h.find(names::DailyMark));
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::LoseScreen; }));
    ana.frames(5);
    EXPECT_FALSE(ana.h.find(names::DailyText)) << "hidden: no rank of the day after a plain run";
    EXPECT_TRUE(ana.client->leaderboard(tomorrow, 10).empty());
    EXPECT_EQ(db.attempts(today, "ana"), 2);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A row tapped on the day's board (opened from the result screen's rank of the day)
// plays its kept run in an engine of its own,
// at its own pace, until Back; the game's settings and cloud stay as they were.
TEST(DailyChallengeRun, ARowTappedOnTheLeaderboardIsWatchedAndWritesNothing) {
    CloudFile cloud;
    std::int64_t clock = kJan2;
    Player ana(cloud, "ana", 3, &clock);
    ana.startDaily();
    ASSERT_TRUE(ana.until([&] { return ana.h.scene() == scenes::LoseScreen; }));
    ana.frames(5);
    const auto kept = ana.client->runAt(DailyChallenge::boardOf("2027-01-02"), 1);
    ASSERT_TRUE(kept && !kept->recording.empty());

    ServicesOverlay rows;
    rows.showLeaderboard("b", {{1, "ana", "Ana", 9}, {2, "bob", "Bob", 5}}, "ana", std::nullopt);
    // Keys: next picks the first row with a run, again the second; fire watches it.
    for (const tv::Key k : {tv::Key::Next, tv::Key::Next, tv::Key::Fire}) {
        tv::Input in;
        in.pressKey(k);
        in.beginFrame();
        rows.handleInput(in);
    }
    const auto picked = rows.takeChosen();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->rank, 2);
    EXPECT_FALSE(rows.takeChosen()) << "taken once";

    // The rank of the day on the result screen opens the day's board.
    ana.h.click(names::DailyText);
    ASSERT_TRUE(ana.client->overlayOpen());
    const std::string settingsBefore = run::finalState(ana.h.engine);
    const std::string cloudBefore = fileBytes(cloud.path());
    run::RunWatcher watcher(ana.h.engine);
    ana.h.tap(540, ServicesOverlay::lineY(1, 1920));
    EXPECT_FALSE(ana.client->overlayOpen());
    watcher.afterGameFrame();  // asks for the recording
    ana.h.frames(1);
    watcher.afterGameFrame();  // it came: watching starts
    ASSERT_TRUE(watcher.watching());

    tv::Input keys;
    // A tap on the left half pauses, and the watch's own line says so; another plays.
    const auto tapLeft = [&] {
        keys.fingerDown(0, {100, 960});
        keys.beginFrame();
        watcher.frame(keys, 1.0 / 30.0);
        keys.fingerUp(0, {100, 960});
        keys.beginFrame();
        watcher.frame(keys, 1.0 / 30.0);
    };
    tapLeft();
    const tv::Text* hint = watcher.watched()->world().findComponent<tv::Text>("WatchHint").get();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->text().starts_with("PAUSED")) << hint->text();
    const std::string pausedAt = run::finalState(*watcher.watched()) + std::to_string(watcher.watched()->frameCount());
    for (int i = 0; i < 30; ++i) watcher.frame(keys, 1.0 / 30.0);
    EXPECT_EQ(run::finalState(*watcher.watched()) + std::to_string(watcher.watched()->frameCount()), pausedAt)
        << "no frame of the run plays while paused";
    tapLeft();
    EXPECT_TRUE(hint->text().starts_with("WATCHING")) << hint->text();
    for (int i = 0; i < 20000 && watcher.watching(); ++i) {
        keys.beginFrame();
        watcher.frame(keys, 1.0 / 30.0);
        if (watcher.watching() && watcher.watched()->activeScene() == scenes::LoseScreen) break;
    }
    ASSERT_TRUE(watcher.watching()) << "ended after " << watcher.framesWatched() << " frames at " << watcher.reached();
    EXPECT_EQ(watcher.watched()->store().getInt(keys::Score), kept->score);
    keys.pressBack();
    keys.beginFrame();
    watcher.frame(keys, 1.0 / 30.0);
    EXPECT_FALSE(watcher.watching()) << "Back leaves";
    EXPECT_EQ(run::finalState(ana.h.engine), settingsBefore);
    EXPECT_EQ(fileBytes(cloud.path()), cloudBefore);
}

// Kept runs stay bounded: a better run replaces a player's kept one, and a day's
// board past its first month keeps the runs of its top 100 alone, its entries all;
// so do the boards of a day's and a week's best scores.
TEST(DailyChallengeRuns, OldDaysKeepTheirTopRunsAlone) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    using P = BoardPeriod::Period;
    const std::string best = GPGSIds::leaderboard_best_score;
    struct Case {
        std::string old, recent;
    };
    const Case cases[] = {
        {DailyChallenge::localAt(now - 40 * kDay).board, DailyChallenge::localAt(now - 10 * kDay).board},
        {BoardPeriod::boardOf(best, P::Day, now - 40 * kDay), BoardPeriod::boardOf(best, P::Day, now - 10 * kDay)},
        {BoardPeriod::boardOf(best, P::Week, now - 45 * kDay), BoardPeriod::boardOf(best, P::Week, now - 10 * kDay)},
    };
    for (const Case& c : cases) {
        CloudFile cloud;
        CloudDatabase db(cloud.path());
        for (int i = 0; i < 103; ++i)
            for (const std::string& board : {c.old, c.recent})
                ASSERT_TRUE(db.reportScore(board, "p" + std::to_string(i), i, "run of " + std::to_string(i)));
        ASSERT_TRUE(db.reportScore(c.old, "p0", 500, "better run"));  // a report that improves trims
        auto kept = [&db](const std::string& board) {
            int n = 0;
            for (std::int64_t rank = 1; db.runAt(board, rank); ++rank) n += !db.runAt(board, rank)->recording.empty();
            return n;
        };
        EXPECT_EQ(kept(c.old), 100) << c.old;
        EXPECT_EQ(db.leaderboard(c.old, 1000).size(), 103u);
        EXPECT_EQ(db.runAt(c.old, 1)->recording, "better run");
        EXPECT_TRUE(db.runAt(c.old, 103)->recording.empty()) << "the lowest rows' runs are gone";
        EXPECT_EQ(kept(c.recent), 103) << c.recent << ": a board of this month keeps every player's";
    }
}

}  // namespace
}  // namespace tolvane
