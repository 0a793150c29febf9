#pragma once
#include <sys/types.h>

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
    // (kGlAnswerLine) on stdout and ends the process.
    [[noreturn]] static void answer();

    // A process asked, until its answer is read; one dropped unread is killed and reaped.
    class Asking {
    public:
        Asking() = default;
        Asking(Asking&& o) noexcept;
        Asking& operator=(Asking&&) = delete;
        ~Asking();
        bool started() const { return pid_ > 0 || !trouble_.empty(); }

    private:
        friend class SdlGlProbe;
        pid_t pid_ = -1;
        int fd_ = -1;  // the read end of its output
        std::chrono::steady_clock::time_point deadline_;
        std::chrono::milliseconds limit_{0};
        std::string trouble_;  // why it could not start
    };

    // Starts command (a program and its fixed arguments: no shell, no PATH lookup) with
    // this process's environment unchanged, so GL is the driver this process would get,
    // its output on a pipe; the game goes on with its start while it asks.
    static Asking start(const std::vector<std::string>& command, std::chrono::milliseconds limit);
    // Its answer, read by limit after the start: one that has not ended by then is
    // killed; one that crashes or answers nothing gives no answer. Its output is read,
    // never shown.
    static Result finish(Asking asking);
    static Result ask(const std::vector<std::string>& command, std::chrono::milliseconds limit) {
        return finish(start(command, limit));
    }

    // The question asked in this process (which loads the driver into it).
    static std::string askHere();

    // The GL renderer string of the GL context current now; empty without one.
    static std::string current();
};

}  // namespace tv
