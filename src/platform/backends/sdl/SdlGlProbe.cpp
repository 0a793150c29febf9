#include "backends/sdl/SdlGlProbe.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "backends/sdl/RendererChoice.hpp"

extern char** environ;

namespace tv {

namespace {

using Clock = std::chrono::steady_clock;

// Enough for the answer behind a driver's warnings; the rest is read and dropped.
constexpr std::size_t kKeptOutput = 64 * 1024;
// How long a killed process may take to be reaped: one stuck in its driver in the
// kernel may never be, and the game must not wait on it.
constexpr std::chrono::milliseconds kReapLimit{1000};

// The first line the process printed that is not its answer, as printable text, for the
// log: what a failing driver says is usually there.
std::string firstLine(const std::string& output) {
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line;
        for (std::size_t i = at; i < end && line.size() < 160; ++i)
            if (static_cast<unsigned char>(output[i]) >= 0x20 && output[i] != 0x7f) line += output[i];
        if (!line.empty() && !line.starts_with(kGlAnswerLine)) return " (it said \"" + line + "\")";
        at = end + 1;
    }
    return {};
}

// Reads the process's output until it closes it or the deadline; false when late.
bool readUntil(int fd, Clock::time_point deadline, std::string& output) {
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) return true;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return true;
        output.append(buf, std::min(static_cast<std::size_t>(n), kKeptOutput - std::min(kKeptOutput, output.size())));
    }
}

// Waits for pid to end until the deadline; false when it has not.
bool reapUntil(pid_t pid, Clock::time_point deadline, int& status, rusage& use) {
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &use);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // reaped elsewhere: nothing left to wait for
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

double milliseconds(const timeval& t) {
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_usec);
}

// Starts command with its stdout and stderr on out and its stdin closed off; its pid, or
// -1 with errno's reason in error.
pid_t spawn(const std::vector<std::string>& command, int out, int& error) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out, 1);
    posix_spawn_file_actions_adddup2(&files, out, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    // Nothing else of the game's (its store, its log) is open in the asking process.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
#endif
    // The process starts with no signal blocked or ignored, whatever the game set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    error = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? pid : -1;
}

// A GL context on a hidden window of its own, so the game's window never becomes a GL
// window when it is not drawn with GL, and its GL renderer string ("" without one).
struct HiddenGl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string renderer;
};
HiddenGl openHiddenGl() {
    HiddenGl gl;
    gl.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gl.window && (gl.context = SDL_GL_CreateContext(gl.window))) gl.renderer = SdlGlProbe::current();
    return gl;
}

}  // namespace

void SdlGlProbe::answer() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "cannot start SDL video: %s\n", SDL_GetError());
        std::_Exit(1);
    }
    const HiddenGl gl = openHiddenGl();
    std::printf("%.*s%s\n", static_cast<int>(kGlAnswerLine.size()), kGlAnswerLine.data(), gl.renderer.c_str());
    // Ended here, with nothing tidied: the kernel and the X server take the driver's
    // threads and the window down faster than the driver does, and the answer is out.
    std::_Exit(std::fflush(stdout) == 0 ? 0 : 1);
}

SdlGlProbe::Asking::Asking(Asking&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      fd_(std::exchange(o.fd_, -1)),
      deadline_(o.deadline_),
      limit_(o.limit_),
      trouble_(std::move(o.trouble_)) {}

// One whose answer is not wanted after all (the game found it had it) is stopped.
SdlGlProbe::Asking::~Asking() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ <= 0) return;
    int status = 0;
    rusage use{};
    ::kill(pid_, SIGKILL);
    reapUntil(pid_, Clock::now() + kReapLimit, status, use);
}

SdlGlProbe::Asking SdlGlProbe::start(const std::vector<std::string>& command, std::chrono::milliseconds limit) {
    SDL_assert(!command.empty());
    Asking a;
    a.limit_ = limit;
    a.deadline_ = Clock::now() + limit;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        a.trouble_ = std::string("cannot make a pipe to ask the GL driver: ") + std::strerror(errno);
        return a;
    }
    int error = 0;
    a.pid_ = spawn(command, fds[1], error);
    ::close(fds[1]);
    if (a.pid_ < 0) {
        ::close(fds[0]);
        a.trouble_ = "cannot start " + command[0] + " to ask the GL driver: " + std::strerror(error);
        return a;
    }
    a.fd_ = fds[0];
    return a;
}

SdlGlProbe::Result SdlGlProbe::finish(Asking asking) {
    Result r;
    if (asking.pid_ <= 0) {
        r.trouble = asking.trouble_;
        return r;
    }
    const pid_t pid = std::exchange(asking.pid_, -1);
    std::string output;
    bool ended = readUntil(asking.fd_, asking.deadline_, output);
    ::close(std::exchange(asking.fd_, -1));
    int status = 0;
    rusage use{};
    // A process may close its output and still hang.
    ended = ended && reapUntil(pid, asking.deadline_, status, use);
    if (!ended) {
        ::kill(pid, SIGKILL);
        if (!reapUntil(pid, Clock::now() + kReapLimit, status, use)) status = 0;
    }
    r.cpuMs = milliseconds(use.ru_utime) + milliseconds(use.ru_stime);
    r.peakKb = use.ru_maxrss;
    const std::string said = firstLine(output);
    const std::string limitText = std::to_string(asking.limit_.count()) + " ms";
    if (!ended) {
        r.trouble =
            "the GL driver did not answer within " + limitText + ", so the process asking it was stopped" + said;
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        r.trouble = "the process asking the GL driver crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) +
                    ")" + said;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.trouble =
            "the process asking the GL driver failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")" + said;
    } else if (!(r.gl = glAnswerIn(output))) {
        r.trouble = "the process asking the GL driver gave no answer" + said;
    }
    return r;
}

std::string SdlGlProbe::askHere() {
    const HiddenGl gl = openHiddenGl();
    if (gl.context) SDL_GL_DeleteContext(gl.context);
    if (gl.window) SDL_DestroyWindow(gl.window);
    return gl.renderer;
}

std::string SdlGlProbe::current() {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = get ? get(kGlRenderer) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

}  // namespace tv
