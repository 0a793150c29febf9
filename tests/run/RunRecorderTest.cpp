// A score report carries the recording of the run that made it, whatever the runs
// since scored, and a best that no run made carries none.
#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "run/RunRecorder.hpp"
#include "support/Harness.hpp"

namespace {

namespace keys = tolvane::keys;
namespace scenes = tolvane::scenes;

struct Runs {
    testing_support::Harness h;
    tolvane::run::RunRecorder recorder{h.engine, ""};
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            recorder.beforeFrame(1.0 / 50.0);
            h.frames(1);
            recorder.afterFrame();
        }
    }
    // A run that ends on score, shown on the result screen.
    void run(int score) {
        h.engine.loadScene(scenes::ScoreMode);
        frames(3);
        h.engine.store().setInt(keys::Score, score);
        h.engine.store().setString(keys::Time, "00:10:00");
        h.engine.loadScene(scenes::LoseScreen);
        frames(3);
    }
};

TEST(RunRecorder, AReportCarriesTheRunThatMadeTheBest) {
    Runs r;
    r.h.load(scenes::MainMenu);
    r.run(6);
    ASSERT_EQ(r.h.engine.store().getString(keys::Best), "6");
    const std::string first = r.recorder.proofOf(6);
    ASSERT_NE(first.find("note score 6"), std::string::npos) << first;
    // The next run has begun and the stored "Score" still says 6: its report is still
    // the first run's.
    r.h.engine.loadScene(scenes::ScoreMode);
    r.frames(3);
    EXPECT_EQ(r.recorder.proofOf(6), first);
    // A best taken over from the cloud during a run is no run's.
    r.h.engine.store().setString(keys::Best, "90");
    r.frames(1);
    EXPECT_EQ(r.recorder.proofOf(90), "");
    EXPECT_EQ(r.recorder.proofOf(6), first);
}

}  // namespace
