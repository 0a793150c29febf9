#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/Input.hpp"

namespace tv {

// A recorded game: what it started from, then every frame's duration with the
// input reported before it, and the state it ended in. Stored as lines of text:
//
//   replay 1                      format version
//   fingerprint 9f0c...           what the recording build's content hashed to
//   seed 42 / screen 1080 1920 / scene Intro
//   setting i|f|s KEY VALUE       a stored setting at the start
//   note KEY VALUE                anything else the program keeps with it
//   d|m|u ID X Y                  finger down, move, up (screen pixels)
//   c / b / l                     cancel all fingers, back key, focus lost
//   k NAME                        a key (1 to 6, fire, pause, previous, next, other)
//   f SECONDS                     a frame of that duration, after the events above
//   final TEXT                    the state at the end
//
// Keys and values are percent-encoded so they hold no spaces or line breaks.
struct Replay {
    // Key lines came later; a recording without them reads as it always did, so the
    // version stayed.
    static constexpr int kVersion = 1;

    struct Event {
        enum class Kind { Down, Move, Up, Cancel, Back, FocusLost, Key };
        Kind kind = Kind::Down;
        int id = 0;  // the finger, or for Key the key
        Vec2 pos;
    };
    struct Frame {
        double seconds = 0;
        std::vector<Event> events;  // reported before the frame ran
    };
    struct Setting {
        char type = 'i';  // i int, f float, s text
        std::string key, value;
    };
    struct Note {
        std::string key, value;
    };

    int version = kVersion;
    std::string fingerprint;
    std::uint64_t seed = 0;
    int screenWidth = 0, screenHeight = 0;
    std::string scene;
    std::vector<Setting> settings;
    std::vector<Note> notes;
    std::vector<Frame> frames;
    std::string finalState;  // empty when the recording did not end cleanly

    // Reads a recording. On a malformed one returns false with the line and reason;
    // a recording of another format version is refused before anything else.
    static bool parse(std::string_view text, Replay& out, std::string& error);
    // Reads a file of at most maxBytes.
    static bool load(const std::string& path, Replay& out, std::string& error);
    // The header lines, up to the first frame.
    std::string header() const;
    // The whole recording as text: header, frames and the final line when there is one.
    std::string text() const;
    const Note* note(std::string_view key) const;

    static std::string encode(std::string_view raw);
    static bool decode(std::string_view encoded, std::string& out);
    static std::string eventLine(const Event& e);
    // An event as the engine's input reported it.
    static Event fromRaw(const Input::RawEvent& e);
    static std::string frameLine(double seconds);

    // Limits that keep a hostile file from taking the machine's memory.
    static constexpr std::size_t kMaxBytes = 512u << 20;
    static constexpr int kMaxFingerId = 63;
    static constexpr int kMaxPixels = 16384;
};

}  // namespace tv
