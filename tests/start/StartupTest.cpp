// The day's challenge through the program's own start-up: the autoplayer's --daily runs
// reach the day's board, however slowly the services answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Session.hpp"
#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "run/RunReplay.hpp"
#include "services/CloudDatabase.hpp"
#include "services/DailyChallenge.hpp"
#include "services/LocalGameServices.hpp"
#include "start/Startup.hpp"

namespace {

namespace fs = std::filesystem;
using tolvane::DailyChallenge;
using tolvane::start::Options;
using tolvane::start::Startup;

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
        tolvane::app::runFrames(start.engine(), backend, start.options(), recorder.isOpen() ? &recorder : nullptr,
                                start.replaying() ? &start.replay() : nullptr, start.bot(), start.runs());
    p.state = tolvane::run::finalState(start.engine());
    return p;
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
