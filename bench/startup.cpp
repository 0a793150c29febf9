// Start-up and memory of one program: runs the command given after "--" the given
// number of times and prints the median time from exec to exit (the programs measured
// show one frame and quit) and the largest peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

int main(int argc, char** argv) {
    int runs = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: startup [--runs N] -- program args...\n");
        return 2;
    }
    std::vector<double> ms;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // The program's own chatter would only slow it down through the terminal.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execvp(argv[first], argv + first);
            _exit(127);
        }
        int status = 0;
        rusage use{};
        if (pid < 0 || wait4(pid, &status, 0, &use) < 0) return 1;
        const auto t1 = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "startup: %s failed (status %d)\n", argv[first], status);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        peakKb = std::max(peakKb, use.ru_maxrss);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("startup_ms=%.2f peak_rss_kb=%ld runs=%d\n", ms[ms.size() / 2], peakKb, runs);
    return 0;
}
