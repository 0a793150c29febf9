// Start-up and memory, floor against game in interleaved pairs (floor, game, floor,
// game, ...): each run is timed from fork to the first output line that holds the
// marker (the first presented frame), or to exit without one; peak resident memory and
// the CPU time used to exit come from wait4. Prints the medians (memory and CPU time
// too) and the median of the per-pair ratios.
//   startup [--pairs N] [--marker TEXT] -- floor args... [--vs game args...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Result {
    double ms;
    // Linux reports ru_maxrss in kilobytes, so it is stored unconverted.
    long peakKb;
    double cpuMs;  // user and system time, to exit
};

// Runs argv once as a child with its output on a pipe, reads that pipe to its end, then reaps the
// child. out is written only on success: a normal exit with status 0 and, if a marker is given,
// the marker seen.
bool runOnce(char** argv, const std::string& marker, Result& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv);
        // Reached only if execvp fails. _exit skips the stdio flushing and exit handlers copied
        // from the parent, and the nonzero status makes the run count as failed.
        _exit(127);
    }
    // The parent must drop its own write end before reading, or read would never report end of
    // file and the loop below would hang.
    close(fds[1]);
    if (pid < 0) return false;
    std::string seen;
    bool found = marker.empty();
    auto t1 = t0;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        // Keeps draining after the marker, so the child neither blocks on a full pipe nor is
        // killed writing to a closed one.
        if (found) continue;
        // Output accumulates because one read may end in the middle of the marker.
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) {
            found = true;
            t1 = std::chrono::steady_clock::now();
        }
    }
    close(fds[0]);
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) < 0) return false;
    if (marker.empty()) t1 = std::chrono::steady_clock::now();
    // The status printed below is the raw wait status, so an exit code of 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !found) {
        std::fprintf(stderr, "startup: %s %s (status %d)\n", argv[0], found ? "failed" : "never showed its first frame",
                     status);
        return false;
    }
    const auto ms = [](const timeval& t) {
        return 1e3 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_usec);
    };
    out = {std::chrono::duration<double, std::milli>(t1 - t0).count(), use.ru_maxrss,
           ms(use.ru_utime) + ms(use.ru_stime)};
    return true;
}

// Takes a copy because it sorts. v must not be empty; an even count averages the middle two, so
// {4, 1, 3, 2} gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 7;
    std::string marker;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        // atoi gives 0 for text that is not a number, which the max raises to one pair, so the
        // medians have a sample.
        if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--marker") && i + 1 < argc)
            marker = argv[++i];
    }
    // i stands at "--", or at argc if there was none; at least one word must follow it.
    if (i >= argc - 1) {
        std::fprintf(stderr, "usage: startup [--pairs N] [--marker TEXT] -- floor args... [--vs game args...]\n");
        return 2;
    }
    std::vector<char*> a(argv + i + 1, argv + argc), b;
    if (auto vs = std::find_if(a.begin(), a.end(), [](char* s) { return !std::strcmp(s, "--vs"); }); vs != a.end()) {
        b.assign(vs + 1, a.end());
        a.erase(vs, a.end());
    }
    // execvp needs a null-terminated array. b stays empty without a second command, and that
    // emptiness selects the single-program path below.
    a.push_back(nullptr);
    if (!b.empty()) b.push_back(nullptr);
    std::vector<double> am, bm, ratio, memRatio, aKb, bKb, aCpu, bCpu, cpuRatio;
    for (int p = 0; p < pairs; ++p) {
        Result x{}, y{};
        if (!runOnce(a.data(), marker, x)) return 1;
        am.push_back(x.ms);
        aKb.push_back(static_cast<double>(x.peakKb));
        aCpu.push_back(x.cpuMs);
        if (b.empty()) continue;
        if (!runOnce(b.data(), marker, y)) return 1;
        bm.push_back(y.ms);
        bKb.push_back(static_cast<double>(y.peakKb));
        bCpu.push_back(y.cpuMs);
        cpuRatio.push_back(y.cpuMs / x.cpuMs);
        // Dividing within a pair compares neighbouring runs, so slow drift in the machine's load
        // largely cancels: 100 ms then 150 ms gives 1.5.
        ratio.push_back(y.ms / x.ms);
        memRatio.push_back(static_cast<double>(y.peakKb) / static_cast<double>(x.peakKb));
    }
    if (b.empty()) {
        std::printf("a_ms=%.2f a_kb=%.0f a_cpu_ms=%.2f pairs=%d\n", median(am), median(aKb), median(aCpu), pairs);
        return 0;
    }
    std::printf(
        "a_ms=%.2f b_ms=%.2f ratio=%.3f ratio_min=%.3f ratio_max=%.3f a_kb=%.0f b_kb=%.0f mem_ratio=%.3f "
        "a_cpu_ms=%.2f b_cpu_ms=%.2f cpu_ratio=%.3f pairs=%d\n",
        median(am), median(bm), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()), median(aKb), median(bKb), median(memRatio), median(aCpu),
        median(bCpu), median(cpuRatio), pairs);
    return 0;
}
