#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/record/Replay.hpp"

namespace tv {
class Engine;
class Input;
class Renderer;
}  // namespace tv

namespace tolvane::run {

// Watching a kept run: its recorded frames played at their own pace, twice as fast at
// 2x, none while paused. The watcher's presses never reach the game; they come from
// an input of their own: Pause (P, Start) or Fire (Space, Enter, A), or a tap on the
// left half, pauses and plays; Next (the right arrow, the right shoulder), or a tap on
// the right half, switches 2x; Back leaves.
class WatchPace {
public:
    // False once the watcher leaves.
    bool read(const tv::Input& controls, float screenWidth);
    // Plays into engine the recorded frames due after seconds of real time; false once
    // the run is over (its result screen left, or no frame left).
    bool play(tv::Engine& engine, const tv::Replay& run, double seconds);
    std::size_t played() const { return next_; }
    bool paused() const { return paused_; }
    double speed() const { return speed_; }

private:
    bool paused_ = false;
    double speed_ = 1.0, due_ = 0.0;
    std::size_t next_ = 0;
};

// A run chosen on the game's leaderboard screen, watched in an engine of its own: the
// game's own scenes and rules, with settings in memory and no game services, so a
// watched run is never reported and changes no best, achievement or save. Drawn by
// the game's renderer in place of the game, which waits meanwhile.
class RunWatcher {
public:
    // holdAtEnd: the run's last picture stays until the watcher leaves; otherwise the
    // watch ends with the recording (a headless watch, which has no one to leave).
    explicit RunWatcher(tv::Engine& game, bool holdAtEnd = true);
    ~RunWatcher();
    RunWatcher(const RunWatcher&) = delete;
    RunWatcher& operator=(const RunWatcher&) = delete;

    // After each frame of the game: a row chosen there is asked of its services, and
    // once its recording comes, watching starts.
    void afterGameFrame();
    // Asks the services for the kept run at a rank of a board (signing in first if
    // need be); watching starts once it comes.
    void ask(const std::string& board, std::int64_t rank);
    // A watch asked for has been played to its end or left (ended), or could not be
    // had (failed); what the watched run reached, as a replay says it.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }
    const std::string& reached() const { return reached_; }
    std::size_t framesWatched() const { return played_; }
    // Starts watching a recording at once; false (and why) when it cannot be played.
    bool watch(const std::string& recording, std::string& why);
    bool watching() const { return watched_ != nullptr; }
    // A frame of the screen while watching, in place of the game's.
    void frame(const tv::Input& controls, double seconds);
    // The watched engine, for tests; null while not watching.
    tv::Engine* watched() const { return watched_.get(); }

private:
    void stop();

    tv::Engine& game_;
    std::shared_ptr<std::optional<std::string>> arrived_;  // a recording on its way, then come
    std::unique_ptr<tv::Engine> watched_;
    tv::Replay run_;
    WatchPace pace_;
    bool holdAtEnd_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once gone, for late replies
    bool ended_ = false, failed_ = false, atEnd_ = false;
    std::string reached_;
    std::size_t played_ = 0;
};

}  // namespace tolvane::run
