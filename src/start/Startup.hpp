#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "autoplay/Autoplayer.hpp"
#include "platform/record/Recorder.hpp"
#include "platform/record/Replay.hpp"
#include "platform/world/Engine.hpp"
#include "run/RunRecorder.hpp"
#include "run/RunReplay.hpp"
#include "services/HttpGameServices.hpp"
#include "start/Options.hpp"

namespace tv {
class Backend;
class GameServicesClient;
}  // namespace tv

namespace tolvane {
class LocalGameServices;
}  // namespace tolvane

namespace tolvane::start {

// The options turned into a running game, the same for the desktop program and the
// page: the data folder, the settings, the game services, a recording or a replay,
// the autoplayer, the first scene and the recorder of scored runs. What is the
// program's own (the window or the canvas, the frame loop) it is handed.
//
// In two steps, as a window needs the settings and the log before it opens:
//   open()  the data folder, the engine, its log and settings, the game, the services
//           and the first scene's name; then the program makes its backend;
//   begin() the recording or the replay, the autoplayer, the first scene and the runs.
// Each returns a status to exit with when the game cannot start, having said why.
class Startup {
public:
    // What differs between the programs.
    struct Host {
        // The data folder when --data-dir is not given; empty: there is none, for
        // noDataDirWhy.
        std::string dataDir;
        std::string noDataDirWhy;
        // A fresh folder for a replay, which keeps nothing; empty when none could be
        // made. It is removed when the game ends.
        std::function<std::string()> scratchDir;
        // Who plays when --player is not given.
        std::string player;
        // Said after a usage error: where the options are told.
        std::string usageHint;
        // The log written beside the settings as well.
        bool logFile = false;
        // The services server's client, or null with the reason in error; not set: this
        // build has none.
        std::function<std::unique_ptr<tv::GameServicesClient>(HttpGameServices::Options, std::string& error)>
            openOnline;
        // Called once the engine exists, before anything is read into it.
        std::function<void(tv::Engine&)> engineMade;
        // The autoplayer's settings, as the program wants them played.
        std::function<void(Autoplayer::Config&)> autoplay;
        // The files a first start makes (the settings, the local cloud) are made after
        // the first frame, at firstFrameDrawn() and the cloud's first use, so that
        // frame comes sooner: what is set until then waits in memory and goes into the
        // file as it is made.
        bool firstFrameFirst = false;
        // Seconds since 1970, UTC, as the local services read them; not set: the
        // system's clock. Tests set the day with it.
        std::function<std::int64_t()> clock;
    };

    Startup(Options options, Host host);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    std::optional<int> open();
    std::optional<int> begin(tv::Backend& backend);
    // Once the first frame is on the screen: makes the settings file a first start
    // left for later (see Host::firstFrameFirst).
    void firstFrameDrawn();

    // The options as played: a replay's seed, screen and scene are its recording's.
    const Options& options() const { return opt_; }
    tv::Engine& engine() { return *engine_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& cloudPath() const { return cloudPath_; }
    const std::string& scene() const { return scene_; }
    bool replaying() const { return !opt_.replay.empty(); }
    const tv::Replay& replay() const { return replay_; }
    tv::Recorder& recorder() { return *recorder_; }
    // Null when the options ask for none.
    Autoplayer* bot() { return bot_.get(); }
    run::RunRecorder* runs() { return runs_.get(); }
    // The local game services; null with a services server.
    LocalGameServices* cloud() { return cloud_; }

    // The local cloud's file: --cloud, or beside the data folder.
    static std::string cloudPathOf(const Options& opt, const std::string& dataDir);

private:
    // Says why the game cannot start; a status to exit with.
    int fail(const std::string& why, bool usage = false) const;
    std::optional<int> loadReplay();
    std::optional<int> installServices();
    std::optional<int> startRecordOrReplay();
    // --daily: from the menu into the day's challenge at once (with --watch-rank it
    // names the board instead).
    bool startsDaily() const { return opt_.daily && !opt_.watchRank; }

    Options opt_;
    Host host_;
    std::string scratch_, dataDir_, cloudPath_, scene_;
    tv::Replay replay_;
    std::unique_ptr<tv::Engine> engine_;
    std::unique_ptr<tv::Recorder> recorder_;
    std::unique_ptr<Autoplayer> bot_;
    std::unique_ptr<run::RunRecorder> runs_;
    LocalGameServices* cloud_ = nullptr;
    // The day's challenge a recording or a replay holds its local services to.
    std::optional<run::Challenge> challenge_;
};

}  // namespace tolvane::start
