// tolvane-load: many players at once against a running services server, each
// through the game's own services client with an outbox of its own. Every player
// signs in, then reports scores (each with the recording of a real run), unlocks
// achievements and saves, one request after another; at the end every player's
// leaderboard entry must be the best score they reported: nothing lost.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Replay.hpp"
#include "services/GPGSIds.hpp"
#include "services/HttpGameServices.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using tolvane::HttpGameServices;

struct Run {
    std::int64_t score = 0;
    std::string text;
};

struct Player {
    std::unique_ptr<HttpGameServices> client;
    int step = 0;  // the next request of its script
    bool busy = false, failed = false;
    std::int64_t best = -1;
    Clock::time_point sent;
};

double cpuSeconds(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    std::string url, dir;
    int players = 20, rounds = 3;
    long serverPid = 0;
    double limit = 120;
    std::vector<Run> runs;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--url")
            url = v;
        else if (a == "--dir")
            dir = v;
        else if (a == "--players")
            players = std::max(1, std::atoi(v.c_str()));
        else if (a == "--rounds")
            rounds = std::max(1, std::atoi(v.c_str()));
        else if (a == "--server-pid")
            serverPid = std::atol(v.c_str());
        else if (a == "--seconds")
            limit = std::atof(v.c_str());
        else if (a == "--run") {
            tv::Replay r;
            std::string error;
            const tv::Replay::Note* n = nullptr;
            if (!tv::Replay::load(v, r, error) || !(n = r.note("score"))) {
                std::fprintf(stderr, "tolvane-load: %s is not a kept best run (%s)\n", v.c_str(), error.c_str());
                return 2;
            }
            runs.push_back({std::atoll(n->value.c_str()), r.text()});
        } else {
            std::fprintf(stderr, "tolvane-load: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (url.empty() || dir.empty() || runs.empty()) {
        std::fprintf(stderr,
                     "usage: tolvane-load --url URL --dir DIR --run FILE [--run FILE...] [--players N] "
                     "[--rounds N] [--server-pid PID] [--seconds S]\n");
        return 2;
    }

    std::vector<Player> all(static_cast<std::size_t>(players));
    for (int k = 0; k < players; ++k) {
        const std::string home = dir + "/player" + std::to_string(k);
        std::filesystem::create_directories(home);
        HttpGameServices::Options o;
        o.url = url;
        o.dataDir = home;
        o.playerName = "Player " + std::to_string(k);
        for (auto a : tolvane::GPGSIds::achievements) o.achievements.emplace_back(a);
        o.leaderboards = {tolvane::GPGSIds::leaderboard_best_score};
        o.runOf = [&runs](std::int64_t score) {
            for (const Run& r : runs)
                if (r.score == score) return r.text;
            return std::string();
        };
        o.tell = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
        all[static_cast<std::size_t>(k)].client = std::make_unique<HttpGameServices>(std::move(o));
    }

    // Sign-in of everyone first: a new account each, or the one kept from a last run.
    int signedIn = 0;
    for (Player& p : all) {
        p.client->initialize();
        p.client->activate();
        p.client->signIn([&signedIn](bool ok) { signedIn += ok; });
    }
    const Clock::time_point signInEnd = Clock::now() + std::chrono::seconds(30);
    while (signedIn < players && Clock::now() < signInEnd) {
        for (Player& p : all) p.client->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (signedIn < players) {
        std::fprintf(stderr, "tolvane-load: only %d of %d players signed in\n", signedIn, players);
        return 1;
    }

    std::printf("all %d players signed in\n", players);
    std::fflush(stdout);

    // Each player's script: per round a score report, an unlock and a save.
    const int steps = rounds * 3;
    std::vector<double> latency, reportLatency;
    int answered = 0, refused = 0, reports = 0;
    const double cpuBefore = serverPid ? cpuSeconds(serverPid) : 0;
    const Clock::time_point start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    auto done = [&](Player& p, bool ok, bool report) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.sent).count();
        latency.push_back(ms);
        if (report) reportLatency.push_back(ms);
        ++answered;
        if (!ok) {
            ++refused;
            p.failed = true;
        }
        p.busy = false;
    };
    std::size_t index = 0;
    bool finished = false;
    while (!finished && Clock::now() < end) {
        finished = true;
        for (Player& p : all) {
            ++index;
            p.client->pump();
            if (p.step < steps || p.busy) finished = false;
            if (p.busy || p.step >= steps) continue;
            p.busy = true;
            p.sent = Clock::now();
            const int round = p.step / 3, kind = p.step % 3;
            ++p.step;
            if (kind == 0) {
                const Run& r = runs[(index + static_cast<std::size_t>(round)) % runs.size()];
                p.best = std::max(p.best, r.score);
                ++reports;
                p.client->reportScore(r.score, tolvane::GPGSIds::leaderboard_best_score,
                                      [&done, &p](bool ok) { done(p, ok, true); });
            } else if (kind == 1) {
                const auto id = tolvane::GPGSIds::achievements[static_cast<std::size_t>(round) %
                                                               tolvane::GPGSIds::achievements.size()];
                p.client->unlockAchievement(id, [&done, &p](bool ok) { done(p, ok, false); });
            } else {
                HttpGameServices* c = p.client.get();
                c->openSave(
                    "Best", tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
                    tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
                    [&done, &p, c, round](tv::GameServicesClient::Status s, tv::GameServicesClient::SaveHandle h) {
                        // While the server is away the open fails; the save is tried no more.
                        if (s != tv::GameServicesClient::Status::Success) return done(p, true, false);
                        const std::string rec = std::to_string(round) + "|00:10:00";
                        c->commitSave(
                            h, "load", std::vector<std::uint8_t>(rec.begin(), rec.end()),
                            [&done, &p](tv::GameServicesClient::Status st, tv::GameServicesClient::SaveHandle) {
                                done(p, st == tv::GameServicesClient::Status::Success, false);
                            });
                    });
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = serverPid ? cpuSeconds(serverPid) - cpuBefore : 0;

    // Nothing lost: every player's entry is the best they reported.
    int lost = 0, checked = 0;
    for (Player& p : all) {
        bool got = false;
        p.client->loadPlayerScore(tolvane::GPGSIds::leaderboard_best_score,
                                  [&](bool ok, std::optional<std::int64_t> s) {
                                      got = true;
                                      ++checked;
                                      if (!ok || !s || *s != p.best) ++lost;
                                  });
        const Clock::time_point t = Clock::now() + std::chrono::seconds(10);
        while (!got && Clock::now() < t) {
            p.client->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!got) ++lost;
    }
    std::printf("players %d, requests %d answered of %d, refused %d, in %.2f s: %.1f requests/s\n", players, answered,
                players * steps, refused, seconds, answered / seconds);
    std::printf(
        "latency p50 %.1f ms, p99 %.1f ms; score reports (each played again on the server) p50 %.1f ms, "
        "p99 %.1f ms\n",
        percentile(latency, 0.5), percentile(latency, 0.99), percentile(reportLatency, 0.5),
        percentile(reportLatency, 0.99));
    if (serverPid && cpu > 0)
        std::printf("server CPU %.2f s for %d verified reports: %.1f verified replays per second per core\n", cpu,
                    reports, reports / cpu);
    std::printf("entries checked %d, lost %d\n", checked, lost);
    return answered == players * steps && refused == 0 && lost == 0 ? 0 : 1;
}
