#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tv {

// The GL driver's renderer string, asked on a hidden window of its own. Asking loads the
// driver (Mesa's llvmpipe alone is some 50 MB), so a program can ask in a short-lived
// process of its own, as browsers keep GPU work apart: the program runs itself with
// kOption, and answer() does the asking there.
class SdlGlProbe {
public:
    // The program's hidden option that makes it answer() and exit, and nothing else.
    static constexpr const char* kOption = "--gl-probe";

    // What a process asked gave.
    struct Result {
        std::optional<std::string> gl;  // the GL renderer string, "" for no GL context; nothing: no answer
        std::string trouble;            // why there is none, with the first line the process printed
        double cpuMs = 0;               // the process's own user and system time
        long peakKb = 0;                // and its peak resident memory
    };

    // The asking process's side: starts SDL's video, asks, prints the answer line
    // (kGlAnswerLine) on stdout; the exit status for main.
    static int answer();

    // Runs command (a program and its fixed arguments: no shell, no PATH lookup) with
    // this process's environment unchanged, so GL is the driver this process would get,
    // and reads its answer. One that does not end within limit is killed; one that
    // crashes or answers nothing gives no answer. Its output is read, never shown.
    static Result ask(const std::vector<std::string>& command, std::chrono::milliseconds limit);

    // The question asked in this process (which loads the driver into it).
    static std::string askHere();

    // The GL renderer string of the GL context current now; empty without one.
    static std::string current();
};

}  // namespace tv
