#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/record/Replay.hpp"
#include "platform/world/GameServicesClient.hpp"

namespace tv {
class Engine;
}

namespace tolvane::run {

// Ten minutes of play at 60 frames a second: far more than any of these games lasts.
inline constexpr std::size_t kLongestRunFrames = 36000;

// Keeps the recording of the scored run (or the tutorial) being played, from its scene start, and
// the recording of the run that set the device's best in the data folder, so that a
// score report can carry the run that made it, even one sent in a later launch.
class RunRecorder {
public:
    using Ticket = tv::GameServicesClient::RunTicket;
    // Where a run's ticket comes from when its services client needs tickets: null
    // takes it from the engine's client.
    using TicketSource = std::function<std::optional<Ticket>()>;
    // bestRunPath: where the best run's recording is kept; empty keeps none.
    RunRecorder(tv::Engine& engine, std::string bestRunPath, TicketSource tickets = {});
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // The frame loop calls these around every frame, and focusLost when it reports it.
    void beforeFrame(double seconds);
    void afterFrame();
    void focusLost();

    // The recording of a run that ended on score: the run just played or the one kept
    // as the device's best. Empty when neither did.
    std::string proofOf(std::int64_t score) const;
    // The tutorial being played, recorded from its start as far as it went (it proves
    // a completed tutorial); empty while no tutorial is played.
    std::string tutorialProof() const;
    // The run being recorded, as far as it went.
    const tv::Replay& recording() const { return run_; }

private:
    void startRun(const std::string& scene);
    void keepBest();

    tv::Engine& engine_;
    std::string bestRunPath_;
    TicketSource tickets_;
    tv::Replay run_;
    bool recording_ = false, inFrame_ = false;
    std::vector<tv::Replay::Event> pending_;
    std::string lastScene_, lastBest_;
    std::uint64_t storeVersion_ = 0;  // the settings' version when the best was last read
    std::string bestRun_;             // the recording of the run that set the best this launch
    std::int64_t bestRunScore_ = -1;
};

}  // namespace tolvane::run
