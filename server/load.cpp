// tolvane-load: many players at once against a running services server, each
// through the game's own services client with an outbox of its own. Every player
// signs in, then plays runs from the server's tickets (the autoplayer, headless) and
// reports their scores, unlocks achievements and saves, one request after another;
// at the end every player's leaderboard entry must be the best score they reported:
// nothing lost. A request the client gave up on counts as given up, and fails the run.
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/record/Replay.hpp"
#include "run/RunPlayer.hpp"
#include "services/GPGSIds.hpp"
#include "services/HttpGameServices.hpp"
#include "services/QueuedTransport.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using tolvane::HttpGameServices;

struct Player {
    std::unique_ptr<HttpGameServices> client;
    int step = 0;  // the next request of its script
    bool busy = false, failed = false;
    std::int64_t best = -1;
    std::string run;  // the recording of the run being reported
    Clock::time_point sent, notBefore;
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

struct Options {
    std::string url, dir, ca;
    int abusers = 0, abuseFrames = 100000, ticketCost = 0;
    int keepAlive = 0;  // connections kept open to the server, as nginx keeps them; 0: one per request
    int players = 20, rounds = 3;
    long serverPid = 0;
    double limit = 120;

    int steps() const { return rounds * 3; }  // each player's requests
};

// False after saying what is wrong with the command line.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--url")
            o.url = v;
        else if (a == "--dir")
            o.dir = v;
        else if (a == "--ca")
            o.ca = v;
        else if (a == "--abusers")
            o.abusers = std::max(0, std::atoi(v.c_str()));
        else if (a == "--abuse-frames")
            o.abuseFrames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--keep-alive")
            o.keepAlive = std::max(0, std::atoi(v.c_str()));
        else if (a == "--ticket-cost")
            o.ticketCost = std::max(0, std::atoi(v.c_str()));
        else if (a == "--players")
            o.players = std::max(1, std::atoi(v.c_str()));
        else if (a == "--rounds")
            o.rounds = std::max(1, std::atoi(v.c_str()));
        else if (a == "--server-pid")
            o.serverPid = std::atol(v.c_str());
        else if (a == "--seconds")
            o.limit = std::atof(v.c_str());
        else if (a == "--run") {
            // Runs are played from the server's tickets now; kept for older scripts.
        } else {
            std::fprintf(stderr, "tolvane-load: unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (o.url.empty() || o.dir.empty()) {
        std::fprintf(stderr,
                     "usage: tolvane-load --url URL --dir DIR [--players N] [--rounds N] [--server-pid PID] "
                     "[--seconds S] [--ca FILE] [--abusers N [--abuse-frames F]] [--ticket-cost N] [--keep-alive N]\n");
        return false;
    }
    return true;
}

// The connections nginx keeps open to a services process (its upstream keepalive):
// a request takes an idle one or opens its own, and gives it back after unless as
// many as nginx keeps are idle already, or it has been idle as long as nginx keeps
// one (4 s); any other is closed. Players reach a deployed server this way, through
// the door; straight to a process, a request of its own connection each measures a
// shape no deployment has.
class KeptConnections {
public:
    KeptConnections(const std::string& url, std::size_t most) : most_(most) {
        const std::string rest = url.substr(url.find("//") + 2);
        host_ = rest.substr(0, rest.rfind(':'));
        port_ = std::atoi(rest.c_str() + rest.rfind(':') + 1);
    }
    std::unique_ptr<httplib::Client> take() {
        {
            std::lock_guard lock(mutex_);
            closeIdle();
            if (!idle_.empty()) {
                std::unique_ptr<httplib::Client> kept = std::move(idle_.back().client);
                idle_.pop_back();
                return kept;
            }
        }
        auto c = std::make_unique<httplib::Client>(host_, port_);
        c->set_keep_alive(true);
        c->set_connection_timeout(5, 0);
        c->set_read_timeout(20, 0);
        c->set_write_timeout(10, 0);
        c->set_tcp_nodelay(true);
        return c;
    }
    void give(std::unique_ptr<httplib::Client> c) {
        std::lock_guard lock(mutex_);
        closeIdle();
        if (idle_.size() < most_) idle_.push_back({std::move(c), Clock::now()});
    }

private:
    static constexpr std::chrono::seconds kIdleTime{4};
    struct Idle {
        std::unique_ptr<httplib::Client> client;
        Clock::time_point since;
    };
    // The longest idle first: given back in turn, taken from the back.
    void closeIdle() {
        const auto fresh = std::find_if(idle_.begin(), idle_.end(),
                                        [now = Clock::now()](const Idle& i) { return now - i.since < kIdleTime; });
        idle_.erase(idle_.begin(), fresh);
    }
    std::string host_;
    int port_ = 80;
    std::size_t most_;
    std::mutex mutex_;
    std::vector<Idle> idle_;
};

// A player's requests over the kept connections, in order, on a thread of its own
// as the game's transport sends them.
class KeptAliveTransport : public tolvane::QueuedTransport {
public:
    explicit KeptAliveTransport(KeptConnections& connections) : connections_(connections) { start(); }
    ~KeptAliveTransport() override { finish(); }

private:
    Answer deliver(const Request& request) override {
        std::unique_ptr<httplib::Client> c = connections_.take();
        httplib::Headers headers;
        if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
        const httplib::Result r = request.method == "GET"
                                      ? c->Get(request.path, headers)
                                      : c->Post(request.path, headers, request.body, "application/json");
        if (!r) return {};  // the connection goes with it
        connections_.give(std::move(c));
        return {r->status, r->body};
    }
    KeptConnections& connections_;
};

// A client per player, each with a data folder of its own under the given one.
std::vector<Player> makePlayers(const Options& opts, KeptConnections* kept) {
    std::vector<Player> all(static_cast<std::size_t>(opts.players));
    std::size_t at = 0;
    for (int k = 0; k < opts.players; ++k) {
        const std::string home = opts.dir + "/player" + std::to_string(k);
        std::filesystem::create_directories(home);
        HttpGameServices::Options o;
        o.url = opts.url;
        o.caFile = opts.ca;
        o.dataDir = home;
        o.playerName = "Player " + std::to_string(k);
        for (auto a : tolvane::GPGSIds::achievements) o.achievements.emplace_back(a);
        o.leaderboards = {tolvane::GPGSIds::leaderboard_best_score};
        o.runOf = [&p = all[at++]](std::int64_t) { return p.run; };
        o.tell = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
        if (kept) o.transport = std::make_unique<KeptAliveTransport>(*kept);
        all[static_cast<std::size_t>(k)].client = std::make_unique<HttpGameServices>(std::move(o));
    }
    return all;
}

// Sign-in of everyone first: a new account each, or the one kept from a last run.
bool signInAll(std::vector<Player>& all) {
    std::size_t signedIn = 0;
    for (Player& p : all) {
        p.client->initialize();
        p.client->activate();
        p.client->signIn([&signedIn](bool ok) { signedIn += ok; });
    }
    const Clock::time_point signInEnd = Clock::now() + std::chrono::seconds(30);
    while (signedIn < all.size() && Clock::now() < signInEnd) {
        for (Player& p : all) p.client->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (signedIn < all.size()) {
        std::fprintf(stderr, "tolvane-load: only %zu of %zu players signed in\n", signedIn, all.size());
        return false;
    }
    std::printf("all %zu players signed in\n", all.size());
    std::fflush(stdout);
    return true;
}

// What the load run measured. It outlives the run: a late answer may still come
// while the entries are checked.
struct Tally {
    std::vector<double> latency, reportLatency;
    int answered = 0, refused = 0, reports = 0, retried = 0;
    std::size_t framesReported = 0;  // of the runs reported, for the minutes they held
    double seconds = 0, cpu = 0;

    void answer(Player& p, bool ok, bool report) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.sent).count();
        latency.push_back(ms);
        if (report) reportLatency.push_back(ms);
        ++answered;
        if (!ok) {
            ++refused;
            p.failed = true;
        }
        p.busy = false;
    }
};

// A player's next request: per round a run played and its score reported, an unlock
// and a save. A step that cannot start yet (no ticket at hand, the save not opened
// while the server is away) waits and starts again, as a player would.
void sendStep(Player& p, std::size_t index, Tally& tally) {
    const int round = p.step / 3, kind = p.step % 3;
    auto later = [&p, &tally] {
        ++tally.retried;
        p.busy = false;
        p.notBefore = Clock::now() + std::chrono::milliseconds(100);
    };
    if (kind == 0) {
        const std::optional<tv::GameServicesClient::RunTicket> ticket = p.client->takeRunTicket();
        if (!ticket) return later();
        const tolvane::run::PlayedRun played =
            tolvane::run::playRun(*ticket, index * 1000 + static_cast<std::size_t>(round));
        if (played.recording.empty()) return later();
        p.run = played.recording;
        for (std::size_t at = 0; (at = p.run.find("\nf ", at)) != std::string::npos; ++at) ++tally.framesReported;
        p.best = std::max<std::int64_t>(p.best, played.score);
        ++tally.reports;
        p.busy = true;
        p.sent = Clock::now();
        ++p.step;
        p.client->reportScore(played.score, tolvane::GPGSIds::leaderboard_best_score,
                              [&tally, &p](bool ok) { tally.answer(p, ok, true); });
        return;
    }
    p.busy = true;
    p.sent = Clock::now();
    ++p.step;
    if (kind == 1) {
        // Achievements are the server's to unlock; the client answers at once.
        const auto id =
            tolvane::GPGSIds::achievements[static_cast<std::size_t>(round) % tolvane::GPGSIds::achievements.size()];
        p.client->unlockAchievement(id, [&tally, &p](bool) { tally.answer(p, true, false); });
    } else {
        HttpGameServices* c = p.client.get();
        c->openSave(
            "Best", tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
            tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
            [&tally, &p, c, round, later](tv::GameServicesClient::Status s, tv::GameServicesClient::SaveHandle h) {
                // While the server is away the open fails at once: tried again.
                if (s != tv::GameServicesClient::Status::Success) {
                    --p.step;
                    return later();
                }
                const std::string rec = std::to_string(round) + "|00:10:00";
                c->commitSave(h, "load", std::vector<std::uint8_t>(rec.begin(), rec.end()),
                              [&tally, &p](tv::GameServicesClient::Status st, tv::GameServicesClient::SaveHandle) {
                                  tally.answer(p, st == tv::GameServicesClient::Status::Success, false);
                              });
            });
    }
}

// Every player's script, one request after another, until all are answered or the
// time is up.
void runLoad(std::vector<Player>& all, const Options& opts, Tally& tally) {
    const int steps = opts.steps();
    const double cpuBefore = opts.serverPid ? cpuSeconds(opts.serverPid) : 0;
    const Clock::time_point start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opts.limit));
    bool finished = false;
    while (!finished && Clock::now() < end) {
        finished = true;
        for (Player& p : all) {
            p.client->pump();
            if (p.step < steps || p.busy) finished = false;
            if (p.busy || p.step >= steps || Clock::now() < p.notBefore) continue;
            sendStep(p, static_cast<std::size_t>(&p - all.data()), tally);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    tally.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    tally.cpu = opts.serverPid ? cpuSeconds(opts.serverPid) - cpuBefore : 0;
}

struct Check {
    int lost = 0, checked = 0;
};

// Nothing lost: every player's entry is the best they reported.
Check checkEntries(std::vector<Player>& all) {
    Check c;
    for (Player& p : all) {
        bool got = false;
        p.client->loadPlayerScore(tolvane::GPGSIds::leaderboard_best_score,
                                  [&](bool ok, std::optional<std::int64_t> s) {
                                      got = true;
                                      ++c.checked;
                                      if (!ok || !s || *s != p.best) ++c.lost;
                                  });
        const Clock::time_point t = Clock::now() + std::chrono::seconds(10);
        while (!got && Clock::now() < t) {
            p.client->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!got) ++c.lost;
    }
    return c;
}

void report(const Options& opts, const Tally& t, const Check& c) {
    const int asked = opts.players * opts.steps();
    std::printf(
        "players %d, requests %d answered of %d, refused %d, given up %d (steps started again %d), in %.2f s: "
        "%.1f requests/s\n",
        opts.players, t.answered, asked, t.refused, asked - t.answered, t.retried, t.seconds, t.answered / t.seconds);
    std::printf(
        "latency p50 %.1f ms, p99 %.1f ms; score reports (each played again on the server) p50 %.1f ms, "
        "p99 %.1f ms\n",
        percentile(t.latency, 0.5), percentile(t.latency, 0.99), percentile(t.reportLatency, 0.5),
        percentile(t.reportLatency, 0.99));
    const double minutes = static_cast<double>(t.framesReported) / 60.0 / 60.0;
    if (t.reports > 0) std::printf("runs reported: %.3f minutes of play each on average\n", minutes / t.reports);
    if (opts.serverPid && t.cpu > 0)
        std::printf(
            "server CPU %.2f s for %d verified reports: %.1f verified replays per second per core, %.1f ms per "
            "verified minute of play (the requests around them counted in)\n",
            t.cpu, t.reports, t.reports / t.cpu, minutes > 0 ? t.cpu * 1000 / minutes : 0.0);
    std::printf("entries checked %d, lost %d\n", c.checked, c.lost);
}

// Accounts that cheat at the verifiers' cost while the players play: each sends, one
// after another, recordings of a paused run as long as the frame rules let it be,
// each from a ticket of its own, which the server plays to its budget and refuses.
class Abusers {
public:
    Abusers(const Options& opts) : url_(opts.url) {
        for (int i = 0; i < opts.abusers; ++i)
            threads_.emplace_back([this, i, frames = static_cast<std::size_t>(opts.abuseFrames)] { abuse(i, frames); });
    }
    ~Abusers() { stop(); }
    void stop() {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    std::string summary() const {
        std::lock_guard lock(mutex_);
        std::string s = std::to_string(threads_.size()) + " accounts sent " + std::to_string(sent_) +
                        " recordings of a paused run, answered";
        for (const auto& [status, n] : statuses_) s += " " + std::to_string(status) + ": " + std::to_string(n);
        return s;
    }

private:
    using json = nlohmann::json;
    void abuse(int index, std::size_t frames) {
        httplib::Client c(url_);
        c.set_read_timeout(60, 0);
        const httplib::Result joined =
            c.Post("/v1/players", json{{"name", "Abuser " + std::to_string(index)}}.dump(), "application/json");
        if (!joined || joined->status != 201) return;
        const httplib::Headers auth{
            {"Authorization", "Bearer " + json::parse(joined->body).value("token", std::string())}};
        for (std::uint64_t seed = 1; !stop_; ++seed) {
            const httplib::Result t = c.Post("/v1/runs", auth, "{}", "application/json");
            if (!t || t->status != 201) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            const json ticket = json::parse(t->body);
            const std::string run = tolvane::run::pausedRun(
                {ticket.value("ticket", std::string()), ticket.value("seed", std::uint64_t{0})}, seed, frames);
            if (run.empty()) continue;
            const httplib::Result r =
                c.Post("/v1/leaderboards/leaderboard_best_score/scores", auth,
                       json{{"score", 0}, {"ticket", ticket.value("ticket", std::string())}, {"run", run}}.dump(),
                       "application/json");
            std::lock_guard lock(mutex_);
            ++sent_;
            ++statuses_[r ? r->status : 0];
        }
    }
    std::string url_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int sent_ = 0;
    std::map<int, int> statuses_;
    std::vector<std::thread> threads_;
};

// What a ticket costs: fresh accounts each take tickets one after another; the
// latency of each, and the server's processor time per ticket.
void ticketCost(const Options& opts) {
    using json = nlohmann::json;
    httplib::Client c(opts.url);
    std::vector<double> ms;
    const double cpuBefore = opts.serverPid ? cpuSeconds(opts.serverPid) : 0;
    for (int made = 0; made < opts.ticketCost;) {
        const httplib::Result joined = c.Post("/v1/players", R"({"name":"Ticket taker"})", "application/json");
        if (!joined || joined->status != 201) break;
        const httplib::Headers auth{
            {"Authorization", "Bearer " + json::parse(joined->body).value("token", std::string())}};
        for (int k = 0; k < 10 && made < opts.ticketCost; ++k, ++made) {
            const Clock::time_point t = Clock::now();
            const httplib::Result r = c.Post("/v1/runs", auth, "{}", "application/json");
            if (!r || r->status != 201) return;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
    }
    const double cpu = opts.serverPid ? cpuSeconds(opts.serverPid) - cpuBefore : 0;
    std::printf("tickets %zu: latency p50 %.2f ms, p99 %.2f ms", ms.size(), percentile(ms, 0.5), percentile(ms, 0.99));
    if (opts.serverPid && !ms.empty())
        std::printf("; server CPU %.3f ms per ticket (its player's sign-up counted in)",
                    cpu * 1000 / static_cast<double>(ms.size()));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options opts;
    if (!parseOptions(argc, argv, opts)) return 2;
    // Declared before the clients: an answer that comes late, as they are checked or
    // closed, still finds its tally.
    Tally tally;
    if (opts.keepAlive > 0 && opts.url.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "tolvane-load: --keep-alive is for a process reached straight, by http://\n");
        return 2;
    }
    std::unique_ptr<KeptConnections> kept =
        opts.keepAlive > 0 ? std::make_unique<KeptConnections>(opts.url, static_cast<std::size_t>(opts.keepAlive))
                           : nullptr;
    std::vector<Player> all = makePlayers(opts, kept.get());
    if (!signInAll(all)) return 1;
    if (opts.ticketCost > 0) ticketCost(opts);
    Abusers abusers(opts);
    runLoad(all, opts, tally);
    abusers.stop();
    if (opts.abusers > 0) std::printf("abusers: %s\n", abusers.summary().c_str());
    const Check check = checkEntries(all);
    report(opts, tally, check);
    return tally.answered == opts.players * opts.steps() && tally.refused == 0 && check.lost == 0 ? 0 : 1;
}
