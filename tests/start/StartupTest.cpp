// The day's challenge through the program's own start-up: a game recorded with --daily
// replays to the state it recorded on any later day, and the autoplayer's --daily runs
// reach the day's board, however slowly the services answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "run/RunReplay.hpp"
#include "services/CloudDatabase.hpp"
#include "services/DailyChallenge.hpp"
#include "services/LocalGameServices.hpp"
#include "start/Session.hpp"
#include "start/Startup.hpp"

namespace {

namespace fs = std::filesystem;
using tolvane::DailyChallenge;
using tolvane::start::Options;
using tolvane::start::Startup;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kJan2 = 1798848000;  // 2027-01-02 00:00:00 UTC

// A folder of the test's own, gone at the end.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& what)
        : path(fs::path(testing::TempDir()) / ("startup-" + what + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

struct Played {
    int status = -1;
    std::string state;  // where the game ended
};

// One launch of the game as the desktop program makes it, headless, on the local
// services with their clock at `at`; `opened` may touch the services before the game
// begins.
Played play(Options opt, const Folder& dir, std::int64_t at, const std::function<void(Startup&)>& opened = {}) {
    opt.headless = true;
    opt.player = "ana";
    Startup::Host host;
    int scratches = 0;
    host.scratchDir = [&dir, &scratches] {
        const std::string s = dir / ("replay" + std::to_string(++scratches));
        fs::create_directories(s);
        return s;
    };
    host.clock = [at] { return at; };
    host.autoplay = [](tolvane::Autoplayer::Config& c) { c.report = nullptr; };
    Startup start(opt, host);
    Played p;
    if (const std::optional<int> status = start.open()) {
        p.status = *status;
        return p;
    }
    if (opened) opened(start);
    tv::HeadlessBackend backend(start.options().screenWidth, start.options().screenHeight, false,
                                &start.engine().log());
    backend.setFrameSeconds(1.0 / opt.fps);
    if (const std::optional<int> status = start.begin(backend)) {
        p.status = *status;
        return p;
    }
    tv::Recorder& recorder = start.recorder();
    p.status =
        tolvane::start::runFrames(start.engine(), backend, start.options(), recorder.isOpen() ? &recorder : nullptr,
                                  start.replaying() ? &start.replay() : nullptr, start.bot(), start.runs());
    p.state = tolvane::run::finalState(start.engine());
    return p;
}

TEST(DailyRecording, ReplaysToTheStateItRecordedOnAnyDay) {
    struct Case {
        const char* what;
        std::int64_t recordedAt, replayedAt;
        std::uint64_t seed;
        int fps, autoplay, frames;  // frames: 0 for as long as the autoplayer plays
    };
    const Case cases[] = {
        {"no touch: the hoop sinks", kJan2 + 3600, kJan2 + 5 * kDay, 31, 50, 0, 2500},
        {"the autoplayer's runs, replayed the day before", kJan2 + kDay + 7200, kJan2, 5, 50, 2, 0},
        // Frames that are not a whole number of steps: the step clock carries a rest.
        {"at 60 frames a second, a second before midnight", kJan2 + 2 * kDay - 1, kJan2 + 40 * kDay, 8, 60, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir("daily-record");
        Options rec;
        rec.dataDir = dir / "data";
        rec.cloud = dir / "cloud.db";
        rec.seed = c.seed;
        rec.fps = c.fps;
        rec.daily = true;
        rec.autoplay = c.autoplay;
        if (c.frames) rec.frames = c.frames;
        rec.record = dir / "daily.rec";
        const Played recorded = play(rec, dir, c.recordedAt);
        ASSERT_EQ(recorded.status, 0);

        // The run was the day's challenge: it went to the day's board.
        const std::string day = DailyChallenge::dayOf(c.recordedAt);
        tolvane::CloudDatabase cloud(rec.cloud);
        EXPECT_GE(cloud.attempts(DailyChallenge::boardOf(day), "ana"), 1);
        tv::Replay r;
        std::string error;
        ASSERT_TRUE(tv::Replay::load(rec.record, r, error)) << error;
        std::optional<tolvane::run::Challenge> held;
        ASSERT_TRUE(tolvane::run::recordedChallenge(r, held));
        ASSERT_TRUE(held);
        EXPECT_EQ(held->day, day);
        EXPECT_EQ(held->seed, DailyChallenge::seedOf(day));

        Options again;
        again.replay = rec.record;
        again.fps = c.fps;
        const Played replayed = play(again, dir, c.replayedAt);
        EXPECT_EQ(replayed.status, 0) << "recorded " << recorded.state << ", replayed " << replayed.state;
        EXPECT_EQ(replayed.state, recorded.state);
        EXPECT_EQ(replayed.state, r.finalState);
    }
}

TEST(DailyRecording, AChallengeThatCannotBeReadIsRefused) {
    Folder dir("daily-unreadable");
    Options rec;
    rec.dataDir = dir / "data";
    rec.cloud = dir / "cloud.db";
    rec.seed = 3;
    rec.fps = 50;
    rec.daily = true;
    rec.frames = 5;
    rec.record = dir / "daily.rec";
    ASSERT_EQ(play(rec, dir, kJan2).status, 0);
    tv::Replay r;
    std::string error;
    ASSERT_TRUE(tv::Replay::load(rec.record, r, error)) << error;
    for (const char* bad : {"2027-01-02 daily_challenge_20270103 5", "2027-01-02 daily_challenge_20270102",
                            "2027-01-02 daily_challenge_20270102 -5", "2027-01-02 best 5"}) {
        SCOPED_TRACE(bad);
        for (tv::Replay::Note& n : r.notes)
            if (n.key == "challenge") n.value = bad;
        std::optional<tolvane::run::Challenge> held;
        EXPECT_FALSE(tolvane::run::recordedChallenge(r, held));
        const std::string path = dir / "bad.rec";
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(r.text().c_str(), f);
        std::fclose(f);
        Options again;
        again.replay = path;
        EXPECT_EQ(play(again, dir, kJan2).status, tolvane::run::kReplayMismatch);
    }
}

TEST(DailyAutoplay, EveryRunReachesTheDaysBoard) {
    using Request = tolvane::LocalGameServices::Request;
    using Fault = tolvane::LocalGameServices::Fault;
    struct Case {
        const char* what;
        int signInLate;  // pumps the launch's sign-in is answered late; 0: at once
        int runs;
    };
    const Case cases[] = {
        {"services that answer at once, and the menu between runs", 0, 5},
        // The menu stands still all that while, its Start button within reach.
        {"a sign-in answered three seconds late", 150, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir("daily-autoplay");
        Options opt;
        opt.dataDir = dir / "data";
        opt.cloud = dir / "cloud.db";
        opt.seed = 17;
        opt.daily = true;
        opt.autoplay = c.runs;
        opt.fps = 50;
        const Played p = play(opt, dir, kJan2 + 600, [&c](Startup& s) {
            if (c.signInLate) s.cloud()->inject(Request::SignIn, Fault::Late, c.signInLate);
        });
        ASSERT_EQ(p.status, 0);
        EXPECT_TRUE(p.state.starts_with("scene=LoseScreen")) << p.state;
        tolvane::CloudDatabase cloud(opt.cloud);
        EXPECT_EQ(cloud.attempts(DailyChallenge::boardOf("2027-01-02"), "ana"), c.runs);
    }
}

}  // namespace
