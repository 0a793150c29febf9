#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tolvane::server {

// What the game's services client asks for, over HTTP with JSON bodies. Every
// answer is JSON; a refused request gets {"error": "..."} with a status that says
// whether to try again (429, 503) or not (4xx). The server keeps nothing between
// requests but its database connections: any number of them can share one database.
class ServicesApi {
public:
    struct Config {
        std::string database;         // libpq connection string
        int requestsPerWindow = 120;  // per player, in each window
        int windowSeconds = 10;
        int registrationsPerWindow = 20;  // new players per source address, in each window
        int registrationWindowSeconds = 60;
        std::size_t maxBody = 4u << 20;  // a run's recording is most of a report
        // PostgreSQL connections this process may hold: four processes at 20 leave 20
        // of PostgreSQL's default 100 for its reserved slots and the admin's tools.
        int databaseConnections = 20;
        // The pages on other sites that may call (a browser's Origin, such as
        // "https://game.example"); empty: any. No cookie is ever taken, so a page
        // acts for a player only with the token it holds itself.
        std::vector<std::string> allowedOrigins;
        // Proxies whose X-Forwarded-For names the client (nginx in front); from any
        // other address the header is the client's own word and is ignored.
        std::vector<std::string> trustedProxies;
        // Reported runs played at once (0: one per core), and how many more may wait.
        int verifiers = 0;
        int verifyQueue = 0;  // 0: four per verifier
        // The threads that answer requests: at most half of them ever wait for a
        // verifier, so a queue of reports never keeps other requests waiting.
        int requestThreads = 0;
        double verifyCpuSeconds = 1.0;  // a run's replay may take this much processor time
        int ticketSeconds = 24 * 3600;  // a run's ticket is good this long
        // The day the daily challenge is of, from this moment (seconds since 1970)
        // instead of the system's clock: tests set the day with it.
        std::optional<std::int64_t> clockAt;
        // Game time a run may hold beyond the wall time since its ticket was issued.
        double wallSlackSeconds = 10;
    };
    explicit ServicesApi(Config config) : config_(std::move(config)) {}
    void install(httplib::Server& http);

    static constexpr std::size_t kMaxDescription = 200;
    static constexpr std::size_t kMaxSave = 4096;
    // A day's challenge board keeps every player's kept run for this many days, then
    // those of its top rows only.
    static constexpr int kChallengeDaysWhole = 30;
    static constexpr int kOldChallengeRunsKept = 100;
    // Unused tickets a player may hold: enough for a day of play without a network.
    static constexpr int kMaxOpenTickets = 10;

    // What Access-Control-Allow-Origin answers a request from origin: "*", origin
    // itself, or nothing when it may not call.
    static std::string corsOrigin(const std::vector<std::string>& allowed, const std::string& origin);

    // The client's address: the peer's own, or the last one a trusted proxy added.
    static std::string clientAddress(const std::vector<std::string>& trustedProxies, const std::string& peer,
                                     const std::string& forwardedFor);

private:
    Config config_;
};

}  // namespace tolvane::server
