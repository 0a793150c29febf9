#pragma once
#include <cstdio>
#include <string>

#include "record/Replay.hpp"

namespace tv {

class Engine;

// Writes a game as it is played, in the format of Replay: the header first, then
// each frame's input and duration as the frame is about to run. Input is taken from
// the engine's Input as backends and players report it; what the engine itself does
// to its input inside a frame is not recorded, since a replay does it again.
class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Opens path and writes the header; false with a reason if the file cannot be made.
    bool open(const std::string& path, const Replay& header, std::string& error);
    // Starts listening to the engine's input.
    void attach(Engine& engine);
    void focusLost();
    // Records a frame with the events reported since the last one, then runs it.
    void runFrame(double seconds);
    // Writes the final line and closes; false if anything could not be written.
    bool finish(const std::string& finalState);
    // Why the first write that failed did (the system's words); empty while none has.
    std::string failure() const;
    bool isOpen() const { return file_ != nullptr; }

private:
    void line(const std::string& text);

    std::FILE* file_ = nullptr;
    std::string path_;
    Engine* engine_ = nullptr;
    bool inFrame_ = false;
    int failed_ = 0;  // the system's error of the first write that failed
};

}  // namespace tv
