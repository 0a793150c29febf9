// The replay reader, on any bytes: no crash, no hang, and what it reads writes back
// into a recording that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/record/Replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tv::Replay r;
    std::string error;
    if (!tv::Replay::parse(text, r, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::string again = r.header();
    for (const tv::Replay::Frame& f : r.frames) {
        for (const tv::Replay::Event& e : f.events) again += tv::Replay::eventLine(e) + "\n";
        again += tv::Replay::frameLine(f.seconds) + "\n";
    }
    if (!r.finalState.empty()) again += "final " + tv::Replay::encode(r.finalState) + "\n";
    tv::Replay back;
    if (!tv::Replay::parse(again, back, error)) std::abort();
    if (back.frames.size() != r.frames.size() || back.settings.size() != r.settings.size() || back.scene != r.scene ||
        back.seed != r.seed || back.finalState != r.finalState)
        std::abort();
    for (std::size_t i = 0; i < r.frames.size(); ++i)
        if (back.frames[i].seconds != r.frames[i].seconds || back.frames[i].events.size() != r.frames[i].events.size())
            std::abort();
    return 0;
}
