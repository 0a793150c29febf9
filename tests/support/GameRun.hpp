#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The game program, as the build names it.
std::filesystem::path gameProgram();

struct Exit {
    int status = -1;  // the exit status; -1 when a signal ended it
    std::string err;
};

// An environment variable the game gets set, or unset when value is null.
struct EnvVar {
    const char* name;
    const char* value;
};

// Runs the game with these arguments and the usual umask; no shell in between. With a
// file size limit, writes past it fail as on a full device. A game that hangs is
// ended after 30 s. Its standard output goes to errFile with the extension ".out".
// With wrapper (strace and its options, say), that program runs the game.
Exit runGame(std::vector<std::string> args, const std::filesystem::path& errFile, long fileSizeLimit = -1,
             const std::vector<EnvVar>& env = {}, std::vector<std::string> wrapper = {});

}  // namespace testing_support
