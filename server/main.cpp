// tolvane-server: the game services that players share.
#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <thread>

#include "Admin.hpp"
#include "HttpServer.hpp"
#include "Migrations.hpp"
#include "ServicesApi.hpp"

namespace {

// Runs the server process from its command line to its exit. The options, laid over defaults and
// one environment variable, fill a configuration for the services and a set of limits for the HTTP
// server; the database schema is brought up to date before any port is opened. Then the services
// are installed, the port is bound, and serving goes on until a signal stops it. A first argument
// of admin hands the rest of the line to the admin commands instead. Exit status 2 means a bad
// command line or no database named, 1 a failure to prepare the database, listen or serve.
constexpr const char* kUsage =
    "usage: tolvane-server [options]\n"
    "       tolvane-server admin ... (ban, unban, sign-out-everywhere, delete-score, reset-board, export; admin "
    "--help)\n"
    "  --database CONNINFO  the PostgreSQL database (libpq form; default: $TOLVANE_DATABASE)\n"
    "  --host HOST          the address to listen on (default 127.0.0.1)\n"
    "  --port N             the port (default 8765; 0 picks a free one)\n"
    "  --threads N          requests answered at once (default: 4 per core, at least 64);\n"
    "                       more wait for a thread in the order they came; an idle\n"
    "                       kept-alive connection holds none\n"
    "  --db-connections N   PostgreSQL connections this process may hold (default 20: four\n"
    "                       processes within PostgreSQL's default max_connections of 100)\n"
    "  --read-timeout S     a client silent this long while sending a request is cut off (default 5)\n"
    "  --idle-timeout S     a kept-alive connection with no new request is closed (default 5)\n"
    "  --rate N             requests a player may make in 10 seconds (default 120)\n"
    "  --register-rate N    players one address may register in a minute (default 20)\n"
    "  --verifiers N        reported runs played again at once (default: one per core; at most\n"
    "                       a quarter of the threads, so runs never hold them all)\n"
    "  --verify-queue N     reported runs that may wait for a verifier (default: four per verifier)\n"
    "  --trusted-proxy ADDR a proxy whose X-Forwarded-For names the client (repeatable;\n"
    "                       default: none, the peer's own address counts)\n"
    "  --verify-cpu MS      processor time a reported run's replay may take (default 1000)\n"
    "  --ticket-life S      how long a run's ticket is good for (default 86400 seconds, a day)\n"
    "  --wall-slack S       game time a run may hold beyond the wall time since its ticket\n"
    "                       (default 10 seconds)\n"
    "  --allow-origin URL   a web page's origin that may call (repeatable; default: any,\n"
    "                       never with cookies)\n"
    "  --clock-at SECONDS   the daily challenge's day from this moment (seconds since 1970)\n"
    "                       instead of the system's clock; for tests\n";

// Takes plain decimal digits only, with no sign or spaces, and writes out only on success, so a
// refused value leaves the default in place. For "80" v goes 0, 8, 80.
bool number(std::string_view s, int& out, int lo, int hi) {
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so the loop below cannot
    // overflow. Leading zeros count towards the nine.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// The signal handlers are lambdas without captures, as std::signal needs a plain function pointer,
// so they reach the server in main through this.
tolvane::server::HttpServer* running = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "admin") return tolvane::server::Admin::run(argc - 2, argv + 2);
    tolvane::server::ServicesApi::Config config;
    // Read before the options, so --database replaces it.
    if (const char* db = std::getenv("TOLVANE_DATABASE")) config.database = db;
    std::string host = "127.0.0.1";
    // threads stays 0 when not given, as --threads accepts nothing below 1. The default is then
    // worked out further down: 8 cores give 32, raised to 64; 32 cores give 128.
    int port = 8765, threads = 0, readTimeout = 5, idleTimeout = 5, cpuMs = 1000, slack = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option but --help takes a value, so an unknown word at the end of the line is also
        // reported here.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tolvane-server: %s needs a value\n%s", argv[i], kUsage);
            return 2;
        }
        // Moves i onto the value, so the loop's own step lands on the next option. The value is
        // taken as it stands, even if it begins with dashes.
        const std::string_view v = argv[++i];
        bool ok = true;
        if (a == "--database")
            config.database = v;
        else if (a == "--host")
            host = v;
        else if (a == "--port")
            ok = number(v, port, 0, 65535);
        else if (a == "--threads")
            ok = number(v, threads, 1, 1024);
        else if (a == "--db-connections")
            ok = number(v, config.databaseConnections, 1, 10000);
        else if (a == "--read-timeout")
            ok = number(v, readTimeout, 1, 600);
        else if (a == "--idle-timeout")
            ok = number(v, idleTimeout, 1, 600);
        else if (a == "--allow-origin")
            config.allowedOrigins.emplace_back(v);
        else if (a == "--trusted-proxy")
            config.trustedProxies.emplace_back(v);
        else if (a == "--register-rate")
            ok = number(v, config.registrationsPerWindow, 1, 1000000);
        else if (a == "--verifiers")
            ok = number(v, config.verifiers, 1, 1024);
        else if (a == "--verify-queue")
            ok = number(v, config.verifyQueue, 1, 100000);
        else if (a == "--verify-cpu")
            ok = number(v, cpuMs, 10, 600000);
        else if (a == "--ticket-life")
            ok = number(v, config.ticketSeconds, 1, 30 * 86400);
        else if (a == "--wall-slack")
            ok = number(v, slack, 0, 100000);
        else if (a == "--clock-at") {
            // Parsed apart from number(), whose nine digits are too few for present-day seconds
            // since 1970, which have ten. The check on end refuses trailing characters, as in
            // "12x".
            std::int64_t at = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), at);
            ok = ec == std::errc() && end == v.data() + v.size() && at >= 0;
            config.clockAt = at;
        } else if (a == "--rate")
            ok = number(v, config.requestsPerWindow, 1, 1000000);
        else
            ok = false;
        // Unknown options and refused values both end here; i is already on the value, so the
        // option is at i - 1.
        if (!ok) {
            std::fprintf(stderr, "tolvane-server: bad option %s %s\n%s", argv[i - 1], argv[i], kUsage);
            return 2;
        }
    }
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 seconds, not 1.
    config.verifyCpuSeconds = cpuMs / 1000.0;
    config.wallSlackSeconds = slack;
    if (config.database.empty()) {
        std::fprintf(stderr, "tolvane-server: no database; give --database or set TOLVANE_DATABASE\n");
        return 2;
    }
    try {
        // This connection serves the schema step alone and closes at the end of the block, before
        // the server starts.
        pqxx::connection db(config.database);
        const int step = tolvane::server::Migrations::apply(db);
        std::fprintf(stderr, "tolvane-server: database schema at step %d\n", step);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvane-server: cannot prepare the database (%s); is PostgreSQL running?\n", e.what());
        return 1;
    }

    // Threads answer requests; idle connections wait without one. Many more threads
    // than cores, as a request waits on the database or for a verifier's place; a
    // run's replay is the part that needs a core, and has a pool of its own.
    if (threads == 0) threads = static_cast<int>(std::max(64u, 4 * std::thread::hardware_concurrency()));
    config.requestThreads = threads;
    tolvane::server::HttpServer::Limits limits;
    limits.threads = static_cast<std::size_t>(threads);
    // A client that stops sending mid-request gives its thread back after these.
    limits.readTimeoutSeconds = readTimeout;
    // The one --read-timeout value bounds sending as well as receiving.
    limits.writeTimeoutSeconds = readTimeout;
    limits.idleTimeoutSeconds = idleTimeout;
    // nginx keeps its connections to a process open for many requests (its upstream
    // keepalive_requests, 1000 by default).
    limits.requestsPerConnection = 1000;
    tolvane::server::HttpServer http(limits);
    // The ServicesApi object is a temporary, gone after this statement, so nothing installed in
    // http may refer back to it.
    tolvane::server::ServicesApi(config).install(http);
    // Both ways of binding come down to one int: the port in use, or a negative number on failure.
    const int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        std::fprintf(stderr, "tolvane-server: cannot listen on %s:%d (is another server there?)\n", host.c_str(), port);
        return 1;
    }
    std::fprintf(stdout, "tolvane-server listening on http://%s:%d\n", host.c_str(), bound);
    // Output to a pipe or file is buffered, so without the flush a script waiting for the port
    // would see nothing while serve() blocks.
    std::fflush(stdout);
    // Set before the handlers are installed, as they use the pointer without a null check.
    running = &http;
    std::signal(SIGTERM, [](int) { running->stop(); });
    std::signal(SIGINT, [](int) { running->stop(); });
    // By default, writing to a connection the client has closed would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    return http.serve() ? 0 : 1;
}
