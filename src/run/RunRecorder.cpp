#include "run/RunRecorder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "platform/store/RegularFile.hpp"
#include "platform/world/Engine.hpp"
#include "run/RunReplay.hpp"

namespace tolvane::run {

namespace {

constexpr const char* kScoreNote = "score";

}  // namespace

RunRecorder::RunRecorder(tv::Engine& engine, std::string bestRunPath, TicketSource tickets)
    : engine_(engine), bestRunPath_(std::move(bestRunPath)), tickets_(std::move(tickets)) {
    engine_.input().setObserver(this, [this](const tv::Input::RawEvent& e) {
        // What the engine does to its input inside a frame a replay does again.
        if (inFrame_ || !recording_) return;
        pending_.push_back(tv::Replay::fromRaw(e));
    });
    lastBest_ = engine_.store().getString(keys::Best);
    if (engine_.activeScene() == scenes::ScoreMode || engine_.activeScene() == scenes::Tutorial)
        startRun(engine_.activeScene());
    lastScene_ = engine_.activeScene();
}

RunRecorder::~RunRecorder() { engine_.input().setObserver(this, {}); }

void RunRecorder::focusLost() {
    if (recording_) pending_.push_back({tv::Replay::Event::Kind::FocusLost, 0, {}});
}

void RunRecorder::beforeFrame(double seconds) {
    if (recording_) run_.frames.push_back({seconds, std::move(pending_)});
    pending_.clear();
    inFrame_ = true;
}

void RunRecorder::afterFrame() {
    inFrame_ = false;
    const std::string& scene = engine_.activeScene();
    if (scene != lastScene_) {
        // A run lasts from its scene start through its result screen.
        if (scene == scenes::ScoreMode || scene == scenes::Tutorial)
            startRun(scene);
        else if (scene != scenes::LoseScreen)
            recording_ = false;
        lastScene_ = scene;
    }
    // The best is read again only once the settings changed.
    const tv::Store& store = engine_.store();
    if (store.version() == storeVersion_) return;
    storeVersion_ = store.version();
    if (const std::string_view best = store.getStringView(keys::Best); best != lastBest_) {
        lastBest_ = best;
        // Only a run that ended on that score made it (a best taken from the cloud did not).
        if (recording_ && scene == scenes::LoseScreen && parseScoreText(best) == store.getInt(keys::Score)) keepBest();
    }
}

void RunRecorder::startRun(const std::string& scene) {
    // Room for a whole run, taken once and kept from run to run: a run's frames
    // allocate nothing as they go.
    std::vector<tv::Replay::Frame> frames = std::move(run_.frames);
    frames.clear();
    run_ = tv::Replay{};
    run_.frames = std::move(frames);
    run_.frames.reserve(kLongestRunFrames);
    run_.fingerprint = contentFingerprint(engine_);
    run_.seed = engine_.config().seed;
    // A server that takes scores only from runs it started gives the run its random
    // draws: the run's own start, before any of its scene's draws.
    tv::GameServicesClient* services = engine_.services();
    if (tickets_ || (services && services->needsRunTickets())) {
        if (const std::optional<Ticket> t = tickets_ ? tickets_() : services->takeRunTicket()) {
            engine_.random().seed(t->seed);
            run_.seed = t->seed;
            run_.notes.push_back({Ticket::kNote, t->id});
        }
    }
    run_.screenWidth = engine_.screenWidth();
    run_.screenHeight = engine_.screenHeight();
    run_.scene = scene;
    captureStart(engine_, nullptr, run_);
    captureClock(engine_, run_);
    pending_.clear();
    recording_ = true;
}

void RunRecorder::keepBest() {
    // The run as kept carries its score; the run itself goes on without the note.
    run_.notes.push_back({kScoreNote, lastBest_});
    // Held here too: the report of this best goes out a frame or more later, when the
    // next run may have begun, and even if the file could not be written.
    bestRun_ = run_.text();
    run_.notes.pop_back();
    bestRunScore_ = parseScoreText(lastBest_).value_or(-1);
    if (bestRunPath_.empty()) return;
    std::string error;
    // Beside and renamed over, so a kill leaves the old best run or the new one.
    if (!tv::replaceWhole(bestRunPath_, bestRun_, 0600, error))
        engine_.log().error("The recording of the best run could not be written to " + bestRunPath_ + " (" + error +
                            "). Sending this best to an online leaderboard will need a new best.");
}

std::string RunRecorder::tutorialProof() const {
    return recording_ && run_.scene == scenes::Tutorial ? run_.text() : std::string();
}

std::string RunRecorder::proofOf(std::int64_t score) const {
    // The run that made this best, whatever the runs since scored; the stored "Score"
    // is the last run's, which may share it.
    if (!bestRun_.empty() && bestRunScore_ == score) return bestRun_;
    // The run being recorded only once it has ended: while a new run is played the
    // stored score is still the last run's.
    if (recording_ && engine_.activeScene() == scenes::LoseScreen && engine_.store().getInt(keys::Score) == score)
        return run_.text();
    if (bestRunPath_.empty()) return {};
    tv::Replay kept;
    std::string error;
    if (!tv::Replay::load(bestRunPath_, kept, error)) return {};
    const tv::Replay::Note* n = kept.note(kScoreNote);
    const std::optional<int> s = n ? parseScoreText(n->value) : std::nullopt;
    return s && *s == score ? kept.text() : std::string();
}

}  // namespace tolvane::run
