// Verification's cost: each kept recording played again by the server's own check
// (run::replayRun) in turn, round after round, on this thread; its CPU time per run and
// per minute of play. The recordings are the autoplayer's, so each ends on a score.
// Beside it the floor: the same check of each recording's header alone, without its
// frames (read, checked, an engine made and set to the run's start, then refused as
// never ending), what a run costs before its first frame.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/RunCheck.hpp"

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20;
    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            continue;
        }
        std::ifstream in(a, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "replay_bench: cannot read %s\n", a.c_str());
            return 2;
        }
        runs.push_back(text.str());
    }
    if (runs.empty() || rounds < 1) {
        std::fprintf(stderr, "usage: replay_bench [--rounds N] RECORDING...\n");
        return 2;
    }
    long frames = 0;
    for (const std::string& r : runs)
        for (std::size_t at = r.find("\nf "); at != std::string::npos; at = r.find("\nf ", at + 1)) ++frames;
    std::vector<std::string> headers;
    for (const std::string& r : runs) {
        const std::size_t first = r.find("\nf ");
        headers.push_back(first == std::string::npos ? r : r.substr(0, first + 1));
    }
    // Rounds of the floor and of the whole runs in turn, so that a drift of the
    // machine's speed falls on both alike.
    double cpu = 0, floorCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        double t0 = threadSeconds();
        for (const std::string& h : headers)
            if (tolvane::run::replayRun(h).ended) {
                std::fprintf(stderr, "replay_bench: a recording without frames reached its end\n");
                return 1;
            }
        floorCpu += threadSeconds() - t0;
        t0 = threadSeconds();
        for (const std::string& r : runs) {
            const tolvane::run::RunVerdict v = tolvane::run::replayRun(r);
            if (!v.ended) {
                std::fprintf(stderr, "replay_bench: a recording was refused: %s\n", v.why.c_str());
                return 1;
            }
        }
        cpu += threadSeconds() - t0;
    }
    const double played = static_cast<double>(rounds) * static_cast<double>(runs.size());
    const double minutes = static_cast<double>(frames) / 60.0 / 60.0 / static_cast<double>(runs.size());
    std::printf(
        "replay runs=%.0f runs_per_core_second=%.1f ms_per_run=%.3f ms_per_minute_of_play=%.3f "
        "floor_ms_per_run=%.3f\n",
        played, played / cpu, cpu * 1000.0 / played, cpu * 1000.0 / played / minutes, floorCpu * 1000.0 / played);
    return 0;
}
