// Runs recorded by an earlier build and kept as they were (tests/run/recordings/, whose
// README says how each was made): the game of today must play each one to the end it
// reached then, on the frame it reached it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/Catalog.hpp"
#include "core/LossCause.hpp"
#include "run/RunCheck.hpp"
#include "run/RunReplay.hpp"
#include "support/Harness.hpp"

namespace {

namespace keys = tolvane::keys;
using tolvane::LossCause;

struct Kept {
    const char* file;
    std::size_t frames;
    int score;
    const char* best;
    LossCause cause;
};

TEST(KeptRecordings, ReplayToTheEndTheyRecorded) {
    const Kept table[] = {
        {"run-seed3-wrong-colour.rec", 507, 4, "4", LossCause::WrongColour},
        {"run-seed7-wrong-colour.rec", 1048, 10, "10", LossCause::WrongColour},
        {"run-seed20-side-post.rec", 210, 0, "", LossCause::SidePost},
        {"run-seed72-top-of-screen.rec", 266, 0, "", LossCause::TopOfScreen},
        {"run-seed50-hoop-sank.rec", 1870, 0, "", LossCause::HoopSank},
        {"run-seed31-changed-in-flight.rec", 758, 5, "5", LossCause::ChangedInFlight},
        {"run-seed24-under-best.rec", 1055, 10, "74", LossCause::WrongColour},
        {"tutorial-seed41.rec", 785, 0, "", LossCause::WrongColour},
        // Kept for the day's board, so it holds no end of its own: the services' check
        // of a run is what says where it ends.
        {"daily-seed31-kept.rec", 1864, 0, "", LossCause::HoopSank},
    };
    for (const Kept& k : table) {
        SCOPED_TRACE(k.file);
        const std::string path = std::string(TOLVANE_SOURCE_DIR) + "/tests/run/recordings/" + k.file;
        tv::Replay r;
        std::string error;
        ASSERT_TRUE(tv::Replay::load(path, r, error)) << error;
        EXPECT_EQ(r.frames.size(), k.frames);

        // As the program replays one (--replay): its start, then its frames.
        testing_support::Harness h(r.screenWidth, r.screenHeight, r.seed);
        ASSERT_EQ(r.fingerprint, tolvane::run::contentFingerprint(h.engine)) << "recorded by other rules";
        tolvane::run::applyStart(h.engine, nullptr, r);
        ASSERT_TRUE(tolvane::run::applyClock(h.engine, r));
        h.load(r.scene);
        std::size_t played = 0;
        tolvane::run::replayFrames(h.engine, r, [&] { return ++played, true; });
        EXPECT_EQ(played, k.frames);
        tv::Store& s = h.engine.store();
        EXPECT_EQ(s.getInt(keys::Score), k.score);
        EXPECT_EQ(s.getString(keys::Best), k.best);
        EXPECT_EQ(s.getInt(keys::LossCause), static_cast<int>(k.cause));
        if (!r.finalState.empty()) {
            EXPECT_EQ(tolvane::run::finalState(h.engine), r.finalState);
        } else {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const tolvane::run::RunVerdict v = tolvane::run::replayRun(text);
            EXPECT_TRUE(v.ended) << v.why;
            EXPECT_EQ(v.score, k.score);
        }
    }
}

}  // namespace
