/*
 * Loads the result screen on a test engine with a chosen score, time and stored bests, then checks
 * its texts, badge, sound, music, leaderboard reports and exits. Each test goes through visit(),
 * which fills the store before the scene loads and then runs a frame. The services client, the
 * manager and the music are made once per test and outlast scene loads, so repeated visits share
 * them, along with the store and the running report count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/Catalog.hpp"
#include "core/LossCause.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/GameServicesClient.hpp"
#include "scenes/Sounds.hpp"
#include "screens/ScreenHarness.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/SilentServices.hpp"

namespace {

using namespace tolvane;

// Counts the leaderboard reports that reach the services; answers nothing else.
class CountingServices : public testing_support::SilentServices {
public:
    int reports = 0;
    // No test visits with a negative score, so -1 can't be mistaken for a reported one.
    std::int64_t lastScore = -1;

    void reportScore(std::int64_t score, std::string_view, StatusReply) override {
        ++reports;
        lastScore = score;
    }
};

// A result screen reached as after a run: the surviving manager and music, the run's
// score and Time text stored.
class ResultScreen : public ::testing::Test {
protected:
    // The harness member is built before this body runs and has already cleared the manager's
    // static Instance, so the manager added here starts without one from an earlier test.
    ResultScreen() {
        auto client = std::make_unique<CountingServices>();
        // The raw pointer is taken before the move hands ownership to the engine; it is valid only
        // while the engine keeps this client.
        services = client.get();
        h.engine.setServices(std::move(client));
        auto& world = h.engine.world();
        tv::GameObject& manager = world.create(names::PlayServicesManager);
        manager.add<PlayServicesManager>();
        // Without the persistent mark the scene load in visit() would drop the manager; the music
        // below needs it for the same reason.
        world.markPersistent(manager.ref());
        tv::GameObject& music = world.create(names::MusicManager, tags::MusicPlayer);
        music.add<tv::AudioSource>(Sounds::get(h.engine, "music"), "Music").loop = true;
        world.markPersistent(music.ref());
    }

    // An omitted best leaves its key as it is instead of clearing it, so a later visit in the same
    // test competes with whatever the earlier one stored.
    void visit(int score, const char* time, std::optional<const char*> best = {},
               std::optional<const char*> bestTime = {}) {
        auto& s = h.engine.store();
        s.setInt(keys::Score, score);
        s.setString(keys::Time, time);
        if (best) s.setString(keys::Best, *best);
        if (bestTime) s.setString(keys::BestTime, *bestTime);
        h.load(scenes::LoseScreen);
        h.frames(1);
    }

    std::string text(const char* name) { return h.get<tv::Text>(name)->text(); }
    bool badge() { return h.find(names::NewBest) != nullptr; }
    tv::AudioSource& music() { return *h.get<tv::AudioSource>(names::MusicManager); }
    // Looked up anew on each call because every visit loads the scene again; the table test relies
    // on the play count starting from zero each time.
    tv::AudioSource& bestSound() { return *h.get<tv::AudioSource>(names::LoseManager); }

    screens_test::ScreenHarness h;
    CountingServices* services = nullptr;
};

// A new best needs a higher score, or the same non-zero score in a shorter time. Times compare by
// length, not as text: 99:59:09 beats 100:00:00, although text order would put "100" first.
TEST_F(ResultScreen, DecidesTheNewBest) {
    struct Case {
        const char* what;
        int score;
        const char* time;
        std::optional<const char*> best, bestTime;
        // expected
        const char* shownBest;
        const char* shownBestTime;
        bool newBest;
        // The growth expected in this case, not a total. A best improved by time alone earns the
        // badge and the sound but no report, as in the 12 against 12 row with 01:30:05.
        int reports;
    };
    // With no stored best, a score of 3 wins but 0 does not: the missing best counts as 0, and its
    // time shows as 00:00:00.
    const Case cases[] = {
        {"first run, 3", 3, "00:12:04", {}, {}, "3", "00:12:04", true, 1},
        {"first run, 0", 0, "00:03:01", {}, {}, "0", "00:00:00", false, 0},
        {"same score, shorter", 12, "01:30:05", "12", "01:45:02", "12", "01:30:05", true, 0},
        {"same score, same time", 12, "01:45:02", "12", "01:45:02", "12", "01:45:02", false, 0},
        {"same score, longer", 12, "01:50:00", "12", "01:45:02", "12", "01:45:02", false, 0},
        {"lower score", 5, "00:40:00", "12", "01:45:02", "12", "01:45:02", false, 0},
        // Past 100 minutes: fixed cuts would read "10" against "99" and take the longer run.
        {"same score, 100+ minutes longer", 12, "100:00:01", "12", "99:00:00", "12", "99:00:00", false, 0},
        {"same score, under 100 minutes", 12, "99:59:09", "12", "100:00:00", "12", "99:59:09", true, 0},
        // A best of 0 is never improved by time alone.
        {"zero score, shorter", 0, "00:01:00", "0", "00:05:00", "0", "00:05:00", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // visit() leaves omitted bests alone, so without these deletions a "first run" row would
        // meet the best of the row before it.
        h.engine.store().deleteKey(keys::Best);
        h.engine.store().deleteKey(keys::BestTime);
        // The counter runs on through all rows, so each row measures its own difference.
        const int before = services->reports;
        visit(c.score, c.time, c.best, c.bestTime);
        // Extra frames give a sound or report wrongly repeated on each frame the time to show up
        // in the counts.
        h.frames(5);
        EXPECT_EQ(text(names::ScoreText), std::to_string(c.score));
        EXPECT_EQ(text(names::ScoreTime), c.time);
        EXPECT_EQ(text(names::BestText), c.shownBest);
        EXPECT_EQ(text(names::BestTime), c.shownBestTime);
        EXPECT_EQ(badge(), c.newBest);
        EXPECT_EQ(bestSound().playCount(), c.newBest ? 1u : 0u);
        EXPECT_EQ(services->reports - before, c.reports);
        // The fallback "0" lets the first run with score 0 pass whether or not the screen wrote
        // the key.
        EXPECT_EQ(h.engine.store().getString(keys::Best, "0"), c.shownBest);
        if (c.newBest) {
            EXPECT_EQ(h.engine.store().getString(keys::BestTime), c.time);
        }
    }
}

TEST_F(ResultScreen, ReportsEachNewBestOncePerVisit) {
    visit(3, "00:12:04");
    h.frames(50);
    EXPECT_EQ(services->reports, 1);
    EXPECT_EQ(services->lastScore, 3);
    // No best is passed, so 7 is measured against the 3 that the first visit stored; the total of
    // 2 also shows that the long wait added no reports.
    visit(7, "00:20:00");
    h.frames(50);
    EXPECT_EQ(services->reports, 2);
    EXPECT_EQ(services->lastScore, 7);
}

TEST_F(ResultScreen, MusicDucksUnderTheNewBestSoundAndComesBack) {
    visit(3, "00:12:04");
    EXPECT_TRUE(bestSound().isPlaying());
    EXPECT_FLOAT_EQ(music().volume, 0.5f);
    // The limit keeps a sound that never ends from hanging the test; the frame after it lets the
    // screen notice the end and raise the volume again.
    ASSERT_TRUE(h.until([&] { return !bestSound().isPlaying(); }, 1000));
    h.frames(1);
    EXPECT_FLOAT_EQ(music().volume, 1.0f);
}

TEST_F(ResultScreen, MusicLoweredByTheRunIsRestoredAtOnce) {
    // Set before the visit, as a run would leave it; the music object persists, so the result
    // screen meets this same lowered volume. A score of 1 against a best of 5 plays no new best
    // sound, so nothing delays the return to full volume.
    h.engine.world().find(names::MusicManager)->get<tv::AudioSource>()->volume = 0.5f;
    visit(1, "00:02:00", "5", "00:30:00");
    EXPECT_FLOAT_EQ(music().volume, 1.0f);
}

TEST_F(ResultScreen, HomeEndsTheMusicAndPlayAgainKeepsIt) {
    struct Case {
        const char* button;
        const char* scene;
        bool musicKept;
    };
    // Play Again has to come first: Home removes the music object, which the fixture creates only
    // once.
    for (const Case c :
         {Case{names::PlayAgainButton, scenes::ScoreMode, true}, Case{names::HomeButton, scenes::MainMenu, false}}) {
        // Starts at 1 so that reading 0 after Play Again shows the click cleared it.
        h.engine.store().setInt(keys::CameFromTuto, 1);
        visit(1, "00:02:00", "5", "00:30:00");
        h.get<tv::Button>(c.button)->click();
        h.frames(1);
        EXPECT_EQ(h.scene(), c.scene);
        EXPECT_EQ(h.find(names::MusicManager) != nullptr, c.musicKept) << c.button;
        if (c.musicKept) {
            EXPECT_EQ(h.engine.store().getInt(keys::CameFromTuto), 0);
        }
    }
}

TEST_F(ResultScreen, SpaceOrEnterPlaysAgainAndEscapeGoesHome) {
    // The keys must lead to the same scenes as the buttons: Fire where Play Again goes, Back where
    // Home goes.
    for (const auto& [key, scene] :
         {std::pair{tv::Key::Fire, scenes::ScoreMode}, std::pair{tv::Key::Back, scenes::MainMenu}}) {
        visit(1, "00:02:00", "5", "00:30:00");
        h.key(key);
        h.frames(1);
        EXPECT_EQ(h.scene(), scene);
    }
}

TEST_F(ResultScreen, ACauseItDoesNotKnowShowsNoLine) {
    // A hand-edited or missing cause says nothing rather than something false.
    for (const int stored : {0, -1, kLossCauseCount, 99}) {
        h.engine.store().setInt(keys::LossCause, stored);
        visit(3, "00:10:04");
        ASSERT_NE(h.get<tv::Text>(names::LossCauseText), nullptr);
        EXPECT_EQ(text(names::LossCauseText), "") << stored;
    }
    // A known cause must give some text, which shows that the empty lines above come from the
    // refused values and not from a text that is never filled.
    h.engine.store().setInt(keys::LossCause, 4);
    visit(3, "00:10:04");
    EXPECT_NE(text(names::LossCauseText), "");
}

}  // namespace
