#include "record/Recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/RegularFile.hpp"
#include "world/Engine.hpp"

namespace tv {

Recorder::~Recorder() {
    if (engine_) engine_->input().setObserver(this, {});
    if (file_) std::fclose(file_);
}

bool Recorder::open(const std::string& path, const Replay& header, std::string& error) {
    // Owner-only: a recording holds the player's stored settings. Emptied only once it
    // is known to be a regular file.
    std::string why;
    const int fd = openRegular(path, O_WRONLY | O_CREAT, 0600, why);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || !(file_ = ::fdopen(fd, "w"))) {
        error = "cannot write the recording: " + (why.empty() ? path + ": " + std::strerror(errno) : why);
        if (fd >= 0) ::close(fd);
        return false;
    }
    path_ = path;
    line(header.header());
    if (failed_) error = "cannot write the recording: " + path + ": " + std::strerror(failed_);
    return !failed_;
}

void Recorder::attach(Engine& engine) {
    engine_ = &engine;
    engine.input().setObserver(this, [this](const Input::RawEvent& e) {
        // Inside a frame the engine cancels touches on its own (a screen over the game);
        // the replay's engine does the same.
        if (inFrame_) return;
        line(Replay::eventLine(Replay::fromRaw(e)) + "\n");
    });
}

void Recorder::focusLost() { line("l\n"); }

void Recorder::runFrame(double seconds) {
    line(Replay::frameLine(seconds) + "\n");
    if (!engine_) return;
    inFrame_ = true;
    engine_->runFrame(seconds);
    inFrame_ = false;
}

void Recorder::line(const std::string& text) {
    if (!file_ || failed_) return;
    if (std::fputs(text.c_str(), file_) < 0) failed_ = errno ? errno : EIO;
}

std::string Recorder::failure() const { return failed_ ? std::strerror(failed_) : std::string(); }

bool Recorder::finish(const std::string& finalState) {
    if (engine_) engine_->input().setObserver(this, {});
    engine_ = nullptr;
    if (!file_) return false;
    line("final " + Replay::encode(finalState) + "\n");
    if (!failed_ && std::fflush(file_) != 0) failed_ = errno ? errno : EIO;
    if (std::fclose(file_) != 0 && !failed_) failed_ = errno ? errno : EIO;
    file_ = nullptr;
    // A recording cut short replays nothing: it goes rather than stay behind.
    if (failed_) dropUnwritten(path_);
    return !failed_;
}

}  // namespace tv
