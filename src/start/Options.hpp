#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::start {

// What the command line asked for.
struct Options {
    int screenWidth = 1080;  // the game's pixels
    int screenHeight = 1920;
    int windowWidth = 540;
    int windowHeight = 960;
    bool windowGiven = false;  // headless: a screenshot then shows such a window
    std::string dataDir;       // empty: the system's place for the game's files
    std::optional<std::uint64_t> seed;
    std::string scene;  // empty: the intro
    bool headless = false;
    std::optional<int> frames;  // windowed: unlimited when not given
    int fps = 60;               // headless frame rate
    std::string screenshot;
    bool verbose = false;
    std::string renderer;  // an SDL render driver; empty: chosen at start
    // Game services: the shared "cloud" file and who signs in (default: the system user).
    std::string cloud;  // empty: tolvane-cloud.db beside the data folder
    std::string player;
    std::string playerName;  // empty: the player id
    std::string services;    // a services server's address; empty: the cloud file
    std::string servicesCa;  // a PEM file trusted beside the system's certificates
    // Done with the services server's account instead of playing: "sign-out-everywhere",
    // "link-code" or "link" (with accountCode).
    std::string accountAction;
    std::string accountCode;
    bool help = false;
    bool version = false;
    // Parsed now, used once recording and the autoplayer exist.
    std::string record;
    std::string frameLog;  // each frame's time, written at exit
    std::string replay;
    int autoplay = 0;  // games to play; 0 = off
    // The day's challenge, at once from the main menu; with watchRank, its board.
    bool daily = false;
    // Watch the kept run at this rank of the board (1: the best); 0 = off.
    int watchRank = 0;
};

// Frames a headless run takes when --frames is not given: one second of play.
inline constexpr int kDefaultHeadlessFrames = 60;

// Reads argv[1..argc). On a bad command line returns false with a one-line reason.
bool parseOptions(int argc, const char* const argv[], Options& out, std::string& error);

// "http://HOST:PORT" with a host name or address and a port.
bool validServicesUrl(std::string_view url);

// The --help text.
std::string usage();
// The --version line.
std::string versionLine();

// Makes dir (and any missing parents) owner-only. False with a reason when it is not
// a folder or cannot be made.
bool prepareDataDir(const std::string& dir, std::string& error);

}  // namespace tolvane::start
