#include "ServicesApi.hpp"

#include <httplib.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <pqxx/pqxx>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "DatabasePool.hpp"
#include "FlatJson.hpp"
#include "Leaderboard.hpp"
#include "PlayerName.hpp"
#include "RateLimiter.hpp"
#include "Tokens.hpp"
#include "WorkerPool.hpp"
#include "core/Catalog.hpp"
#include "run/RunCheck.hpp"
#include "services/BoardPeriod.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"

namespace tolvane::server {

namespace {

using json = nlohmann::json;

// A refusal with its status; thrown by the checks, answered by the handler wrapper.
struct Refusal {
    int status;
    std::string message;
    std::string code = {};  // for the client to act on, beside the words for people
};

// Thrown inside a handler, this leaves the transaction uncommitted, so writes made before the
// refusal are undone too.
[[noreturn]] void refuse(int status, std::string message) { throw Refusal{status, std::move(message)}; }

// Returns two characters per byte: randomHex(32) gives 64 characters, randomHex(8) gives 16.
std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        // getrandom may hand over fewer bytes than asked for, so the loop goes on from where the
        // last call stopped.
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n <= 0) throw std::runtime_error("no random bytes from the system");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : raw) {
        // char may be signed; without the cast a byte such as 0xAF would shift to a negative
        // index. As unsigned it gives 10 and 15, so "af".
        const auto c = static_cast<unsigned char>(byte);
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

// Uppercase digits fail, and an empty string passes, so callers that need a certain length check
// it themselves.
bool isHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Printable ASCII, at least one character, at most max.
std::string checkedText(const json& body, const char* field, std::size_t max, bool required = true) {
    // A missing optional field comes back as an empty string, the same as one sent empty; callers
    // can't tell the two apart. A null value is not missing and is refused as not being a text.
    const auto it = body.find(field);
    if (it == body.end()) {
        if (required) refuse(400, std::string("\"") + field + "\" is missing");
        return {};
    }
    if (!it->is_string()) refuse(400, std::string("\"") + field + "\" must be a text");
    const std::string s = it->get<std::string>();
    if ((required && s.empty()) || s.size() > max)
        refuse(400, std::string("\"") + field + "\" must hold 1 to " + std::to_string(max) + " characters");
    // Bytes of 0x80 and above fail whether char is signed (they are negative) or not (they are
    // above 0x7f). What passes therefore has one byte per character, and size() is its true
    // length.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        refuse(400, std::string("\"") + field + "\" must be printable ASCII");
    return s;
}

// A player's display name, in any script (PlayerName); empty when it is not given
// and not required.
std::string checkedName(const json& body, bool required) {
    const auto it = body.find("name");
    if (it == body.end()) {
        if (required) refuse(400, "\"name\" is missing");
        return {};
    }
    if (!it->is_string()) refuse(400, "\"name\" must be a text");
    const std::string& typed = it->get_ref<const std::string&>();
    if (typed.empty() && !required) return {};
    // Far more than 24 characters of any script take.
    if (typed.size() > 256) refuse(400, "\"name\" is refused: a name holds 1 to 24 characters");
    std::string why;
    std::string name = PlayerName::checked(typed, why);
    if (name.empty()) refuse(400, "\"name\" is refused: " + why);
    return name;
}

json parseBody(const httplib::Request& req) {
    if (std::optional<json> flat = FlatJson::read(req.body)) return std::move(*flat);
    json body = json::parse(req.body, nullptr, false, true);
    if (body.is_discarded()) refuse(400, "the body is not JSON");
    if (!body.is_object()) refuse(400, "the body must be a JSON object");
    return body;
}

std::string checkedBoard(const std::string& board) {
    if (board != GPGSIds::leaderboard_best_score && !DailyChallenge::isChallengeBoard(board))
        refuse(404, "there is no leaderboard \"" + board.substr(0, 60) + "\"");
    return board;
}

std::string checkedSave(const std::string& name) {
    if (name != saves::Best) refuse(404, "there is no save \"" + name.substr(0, 60) + "\"");
    return name;
}

// The client's own id for a write, so that a write sent again is done once.
std::string requestId(const json& body) {
    // Optional: an empty id makes firstTime() treat the write as new, so a client that leaves it
    // out gets no protection against doing it twice.
    const std::string id = checkedText(body, "request", 64, false);
    if (!id.empty() && !isHex(id)) refuse(400, "\"request\" must be lowercase hexadecimal");
    return id;
}

// id is the database key and stays inside the server; answers name the player by publicId.
struct Player {
    std::int64_t id = 0;
    std::string publicId, name;
};

// Cross-origin answers for a browser's page on another site. The token travels as a
// bearer header that the page sets itself, and credentials (cookies) are never
// allowed, so a page of another site can act for no player.
void allowCrossOrigin(const std::vector<std::string>& allowed, const httplib::Request& req, httplib::Response& res) {
    // An answer can pass here twice, from the preflight or error handler and again after routing.
    // httplib's set_header adds rather than replaces, and a browser rejects a doubled allow-origin
    // header.
    if (res.has_header("Access-Control-Allow-Origin")) return;
    const std::string origin = ServicesApi::corsOrigin(allowed, req.get_header_value("Origin"));
    // With a list, the answer depends on who asks, so caches must keep one per Origin. It is set
    // before the return below because a refused origin's answer differs as well.
    if (!allowed.empty()) res.set_header("Vary", "Origin");
    if (origin.empty()) return;
    res.set_header("Access-Control-Allow-Origin", origin);
}

}  // namespace

std::string ServicesApi::corsOrigin(const std::vector<std::string>& allowed, const std::string& origin) {
    // Comes before the test for an empty origin: with no list, even a request without an Origin
    // header gets "*". With a list, the match is exact, so scheme and port count too.
    if (allowed.empty()) return "*";
    if (origin.empty()) return {};
    return std::find(allowed.begin(), allowed.end(), origin) != allowed.end() ? origin : std::string();
}

std::string ServicesApi::clientAddress(const std::vector<std::string>& trustedProxies, const std::string& peer,
                                       const std::string& forwardedFor) {
    if (forwardedFor.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    // The proxy appends the address it saw last; anything before it came from the client.
    const std::size_t comma = forwardedFor.rfind(',');
    std::string last = forwardedFor.substr(comma == std::string::npos ? 0 : comma + 1);
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!last.empty() && space(last.front())) last.erase(last.begin());
    while (!last.empty() && space(last.back())) last.pop_back();
    return last.empty() || last.size() > 64 ? peer : last;
}

namespace {

// Set when a request's rate-limit count is behind the savepoint "counted": a refusal
// then undoes the rest of the request and keeps the count. Each request runs on one
// thread from its start to its answer.
thread_local bool keepCount = false;

void keptCount(pqxx::work& w) {
    if (!keepCount) return;
    keepCount = false;
    w.exec("ROLLBACK TO SAVEPOINT counted");
    w.commit();
}

// A connection lent for one body alone: a thread waiting on its client, or on a
// verifier, holds none.
void lent(DatabasePool& pool, const std::function<void(pqxx::connection&)>& body) {
    DatabasePool::Lease db = pool.acquire();
    try {
        body(*db);
    } catch (const pqxx::broken_connection&) {
        db.discard();
        refuse(503, "the database went away; try again shortly");
    } catch (const pqxx::in_doubt_error&) {
        db.discard();
        refuse(503, "the database went away during the write; send it again");
    }
}

// The body's statements in one transaction.
void inWork(pqxx::connection& c, const std::function<void(pqxx::work&)>& body) {
    pqxx::work w(c);
    keepCount = false;
    try {
        body(w);
        w.commit();
    } catch (const Refusal&) {
        keptCount(w);
        throw;
    } catch (const json::exception&) {
        keptCount(w);
        throw;
    }
}

// Each of the body's statements a transaction of its own: for a body of one statement
// (or of statements that stand alone), which then costs no round trips for BEGIN and
// COMMIT.
void inStatements(pqxx::connection& c, const std::function<void(pqxx::transaction_base&)>& body) {
    pqxx::nontransaction n(c);
    body(n);
    n.commit();
}

enum class Tx { Each, One };

// A stepped handler's database: each call lends a connection for its body alone, so
// that work between them (a run played again) holds none.
struct Steps {
    DatabasePool& pool;
    void transaction(const std::function<void(pqxx::work&)>& body) const {
        lent(pool, [&](pqxx::connection& c) { inWork(c, body); });
    }
    void statements(const std::function<void(pqxx::transaction_base&)>& body) const {
        lent(pool, [&](pqxx::connection& c) { inStatements(c, body); });
    }
};

// Every handler: JSON in, JSON out; refusals and failures become clear answers,
// never a crash.
using Stepped = std::function<json(const httplib::Request&, httplib::Response&, const Steps&)>;
using Handler = std::function<json(const httplib::Request&, httplib::Response&, pqxx::work&)>;

httplib::Server::Handler answeredInSteps(DatabasePool& pool, Stepped h) {
    return [&pool, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        json out;
        try {
            res.status = 200;
            out = h(req, res, Steps{pool});
        } catch (const DatabasePool::Unavailable& e) {
            res.status = 503;
            out = json{{"error", e.what()}};
        } catch (const Refusal& r) {
            res.status = r.status;
            out = json{{"error", r.message}};
            if (!r.code.empty()) out["code"] = r.code;
        } catch (const json::exception& e) {
            res.status = 400;
            out = json{{"error", std::string("the body does not hold what this request needs: ") + e.what()}};
        } catch (const pqxx::sql_error& e) {
            std::fprintf(stderr, "tolvane-server: database error: %s\n", e.what());
            res.status = 503;
            out = json{{"error", "the database refused the request; try again shortly"}};
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tolvane-server: %s\n", e.what());
            res.status = 500;
            out = json{{"error", "the server could not answer this request"}};
        }
        if (res.status == 304) return;  // the client's copy stands: no body
        res.set_content(out.dump(), "application/json");
    };
}

httplib::Server::Handler answered(DatabasePool& pool, Handler h) {
    return answeredInSteps(pool,
                           [h = std::move(h)](const httplib::Request& req, httplib::Response& res, const Steps& db) {
                               json out;
                               db.transaction([&](pqxx::work& w) { out = h(req, res, w); });
                               return out;
                           });
}

void refusedBody(httplib::Response& res, int status, const char* why) {
    res.status = status;
    res.set_content(json{{"error", why}}.dump(), "application/json");
}

// The body read here, a piece at a time, and refused with 413 as soon as it passes
// max: a chunked body has no length to check first, and the library alone would read
// one of any size into memory.
httplib::Server::HandlerWithContentReader bounded(std::size_t max, httplib::Server::Handler next) {
    return [max, next = std::move(next)](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& read) {
        std::string body;
        bool tooLarge = false;
        const bool whole = read([&](const char* data, std::size_t n) {
            if (body.size() + n > max) {
                tooLarge = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        if (tooLarge || res.status == 413) return refusedBody(res, 413, "the body is larger than this server takes");
        if (!whole) return refusedBody(res, 400, "the body could not be read whole");
        httplib::Request withBody = req;
        withBody.body = std::move(body);
        next(withBody, res);
    };
}

// What every route group shares: the settings, the limits and the verifier pool.
struct Shared {
    explicit Shared(const ServicesApi::Config& config)
        : cfg(config),
          db(cfg.database, cfg.databaseConnections, std::chrono::seconds(5)),
          pool(verifierCount(cfg), queueCapacity(cfg)) {}

    // Runs are played again on the request threads in a bounded number of places: the
    // threads, many more than cores as most of their time goes waiting on the
    // database, never play more runs at once than there are cores to play them.
    static int verifierCount(const ServicesApi::Config& cfg) {
        int n = cfg.verifiers > 0 ? cfg.verifiers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        if (cfg.requestThreads > 0) n = std::min(n, std::max(1, cfg.requestThreads / 4));
        return n;
    }

    // Reports beyond the verifiers wait for one, each holding a request thread: no
    // more than half the request threads ever wait on runs, played or queued, so the
    // other requests are still answered while the queue is full.
    static std::size_t queueCapacity(const ServicesApi::Config& cfg) {
        int queue = cfg.verifyQueue > 0 ? cfg.verifyQueue : 4 * verifierCount(cfg);
        if (cfg.requestThreads > 0) queue = std::min(queue, cfg.requestThreads / 2 - verifierCount(cfg));
        return static_cast<std::size_t>(std::max(queue, 1));
    }

    std::string clientOf(const httplib::Request& req) const {
        return ServicesApi::clientAddress(cfg.trustedProxies, req.remote_addr, req.get_header_value("X-Forwarded-For"));
    }

    // Who sends the request, counted against their rate limit.
    Player authenticate(const httplib::Request& req, pqxx::transaction_base& w) {
        const pqxx::row r = authenticate(req, w, "NULL");
        return Player{r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<std::string>()};
    }

    // The same in one statement with the request's own: then, an expression of the
    // player's id (a.player) and of args ($4 on), is evaluated only for a player let
    // through, and is the row's last field. The statement commits on its own: the
    // request's count stays though the request is refused later on.
    template <class... Args>
    pqxx::row authenticate(const httplib::Request& req, pqxx::transaction_base& w, const std::string& then,
                           Args&&... args) {
        // An address that keeps guessing is refused before its guesses cost a query.
        const std::string address = clientOf(req);
        if (failedAuth.exhausted(address))
            refuse(429, "too many requests with a wrong token from this address; wait " +
                            std::to_string(kFailedAuthWindow.count()) + " seconds");
        const auto failed = [&](const char* why) {
            failedAuth.allow(address);
            refuse(401, why);
        };
        const std::string header = req.get_header_value("Authorization");
        constexpr std::string_view kBearer = "Bearer ";
        if (header.compare(0, kBearer.size(), kBearer) != 0) failed("the request has no player's token");
        const std::string token = header.substr(kBearer.size());
        if (token.size() != 64 || !isHex(token)) failed("the token is not a token of this server");
        const pqxx::result r = w.exec_params(
            "SELECT a.player, a.public_id, a.name, a.revoked, a.banned, a.requests, CASE WHEN NOT a.revoked AND NOT "
            "a.banned AND a.requests <= $3 THEN (" +
                then + ") END FROM authenticate($1, $2) a",
            token, cfg.windowSeconds, cfg.requestsPerWindow, std::forward<Args>(args)...);
        if (r.empty()) failed("no player has this token");
        if (r[0][3].as<bool>())
            throw Refusal{401,
                          "this device was signed out everywhere; a link code from a signed-in device brings "
                          "the account back",
                          "signed-out"};
        if (r[0][4].as<bool>()) refuse(403, "this player is banned from these services");
        sweep(w);
        if (r[0][5].as<int>() > cfg.requestsPerWindow)
            refuse(429, "too many requests; wait " + std::to_string(cfg.windowSeconds) + " seconds");
        return r[0];
    }

    // Counts one request of key in the current window; false when it is over
    // perWindow. The count stays though the request is refused later on: a refused
    // request costs the server too.
    static bool counted(pqxx::work& w, const std::string& key, int perWindow, int windowSeconds) {
        const int requests = w.exec_params1("SELECT count_request($1, $2)", key, windowSeconds)[0].as<int>();
        w.exec("SAVEPOINT counted");
        keepCount = true;
        sweep(w);
        return requests <= perWindow;
    }

    // Once a minute a process drops the windows that ended five minutes ago or more
    // (the longest is a minute), so the table holds about one window's keys.
    static void sweep(pqxx::transaction_base& w) {
        static std::atomic<std::int64_t> lastSweep{0};
        const std::int64_t minute =
            std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (std::int64_t seen = lastSweep.load(); seen != minute && lastSweep.compare_exchange_strong(seen, minute))
            w.exec("DELETE FROM rate_counts WHERE window_start < extract(epoch FROM now()) - 300");
    }

    // A guessed token is refused at once; an address that guesses this often in a
    // window is refused without a query. Counted in this process: the limit is there
    // for the cost of guessing, as no guess can find a 256-bit token.
    static constexpr int kFailedAuthPerWindow = 30;
    static constexpr std::chrono::seconds kFailedAuthWindow{60};
    RateLimiter failedAuth{kFailedAuthPerWindow, kFailedAuthWindow};

    const ServicesApi::Config cfg;
    DatabasePool db;
    WorkerPool pool;
};

// Binds a route group's handlers to the server, each answered as above.
struct Routes {
    // Used only while routes are being registered. Handlers copy the shared pointer and never keep
    // a Routes, which is gone when install() returns.
    httplib::Server& http;
    std::shared_ptr<Shared> shared;

    void post(const std::string& pattern, Handler h) {
        http.Post(pattern, bounded(shared->cfg.maxBody, answered(shared->db, std::move(h))));
    }
    void get(const std::string& pattern, Handler h) { http.Get(pattern, answered(shared->db, std::move(h))); }
    // A signed-in player's requests: who sends it is known (and counted) in a
    // statement of its own, then the handler runs in one transaction (Tx::One) or,
    // for a handler of one statement, with no transaction around it (Tx::Each).
    using PlayerHandler =
        std::function<json(const httplib::Request&, httplib::Response&, pqxx::transaction_base&, const Player&)>;
    httplib::Server::Handler asPlayer(Tx tx, PlayerHandler h) {
        return answeredInSteps(shared->db, [s = shared, tx, h = std::move(h)](const httplib::Request& req,
                                                                              httplib::Response& res, const Steps&) {
            json out;
            lent(s->db, [&](pqxx::connection& c) {
                Player p;
                inStatements(c, [&](pqxx::transaction_base& w) {
                    p = s->authenticate(req, w);
                    if (tx == Tx::Each) out = h(req, res, w, p);
                });
                if (tx == Tx::One) inWork(c, [&](pqxx::work& w) { out = h(req, res, w, p); });
            });
            return out;
        });
    }
    void postAs(const std::string& pattern, Tx tx, PlayerHandler h) {
        http.Post(pattern, bounded(shared->cfg.maxBody, asPlayer(tx, std::move(h))));
    }
    void getAs(const std::string& pattern, Tx tx, PlayerHandler h) { http.Get(pattern, asPlayer(tx, std::move(h))); }
    void postInSteps(const std::string& pattern, Stepped h) {
        http.Post(pattern, bounded(shared->cfg.maxBody, answeredInSteps(shared->db, std::move(h))));
    }
};

// The browser asks before a request with a token or a JSON body.
void installCrossOrigin(httplib::Server& http, const ServicesApi::Config& cfg) {
    http.Options(R"(/v1/.*)", [cfg](const httplib::Request& req, httplib::Response& res) {
        // Called here and not left to the post-routing handler, because the header's presence
        // decides between 403 and 204.
        allowCrossOrigin(cfg.allowedOrigins, req, res);
        if (!res.has_header("Access-Control-Allow-Origin")) {
            res.status = 403;
            res.set_content(R"({"error":"pages of this origin may not call this server"})", "application/json");
            return;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        // Browsers may reuse this answer for ten minutes before they ask again.
        res.set_header("Access-Control-Max-Age", "600");
    });
    http.set_post_routing_handler(
        [cfg](const httplib::Request& req, httplib::Response& res) { allowCrossOrigin(cfg.allowedOrigins, req, res); });
}

// A new token of player's, of which only the SHA-256 is kept.
std::string newToken(pqxx::transaction_base& w, std::int64_t player, const std::string& replaces = {}) {
    const std::string token = randomHex(32);
    w.exec_params(
        "INSERT INTO tokens (hash, player, replaces) VALUES (sha256(decode($1, 'hex')), $2, "
        "CASE WHEN $3 = '' THEN NULL ELSE sha256(decode($3, 'hex')) END)",
        token, player, replaces);
    return token;
}

std::string bearerOf(const httplib::Request& req) { return req.get_header_value("Authorization").substr(7); }

// Link codes: short enough to type from one screen into another, in letters and
// digits that cannot be read as one another, good for ten minutes and one use.
constexpr std::string_view kCodeLetters = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kCodeLength = 10;  // 31^10: about 2^49, against 10 tries a minute an address
constexpr int kCodeMinutes = 10;

std::string newLinkCode() {
    std::string code;
    const std::string raw = randomHex(kCodeLength * 2);
    for (std::size_t i = 0; i < kCodeLength; ++i)
        code += kCodeLetters[std::stoul(raw.substr(i * 4, 4), nullptr, 16) % kCodeLetters.size()];
    return code;
}

// A typed code as it was made: upper case, without the spaces and dashes people add.
std::string typedCode(std::string code) {
    std::string out;
    for (char c : code)
        if (c != ' ' && c != '-') out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (out.size() != kCodeLength || out.find_first_not_of(kCodeLetters) != std::string::npos)
        refuse(400, "a link code is " + std::to_string(kCodeLength) + " letters and digits as it was shown");
    return out;
}

// Rotating, revoking and moving an account to another device.
void installTokens(Routes& routes) {
    // A new token for this device; the old one works until the new one is first used,
    // so an answer lost on the way costs nothing.
    routes.postAs("/v1/tokens", Tx::Each,
                  [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                                      const Player& p) {
                      return json{{"token", newToken(w, p.id, bearerOf(req))}};
                  });
    // Sign out everywhere: every token of the player stops working, this one too, and
    // the link codes not yet used with them.
    routes.postAs(
        "/v1/tokens/revoke", Tx::One,
        [s = routes.shared](const httplib::Request&, httplib::Response&, pqxx::transaction_base& w, const Player& p) {
            return json{{"revoked", Tokens::revokeAll(w, p.id)}};
        });
    routes.postAs(
        "/v1/link-codes", Tx::Each,
        [s = routes.shared](const httplib::Request&, httplib::Response& res, pqxx::transaction_base& w,
                            const Player& p) {
            const std::string code = newLinkCode();
            w.exec_params(
                "INSERT INTO link_codes (hash, player, expires_at) VALUES (sha256($1::bytea), $2, now() + $3 * "
                "interval '1 minute')",
                code, p.id, kCodeMinutes);
            res.status = 201;
            return json{{"code", code}, {"seconds", kCodeMinutes * 60}};
        });
    // Another device takes the account with a code: a token of its own.
    routes.post("/v1/link", [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::work& w) {
        if (!Shared::counted(w, "link:" + s->clientOf(req), 10, 60))
            refuse(429, "too many link codes tried from this address; wait a minute");
        const std::string code = typedCode(checkedText(parseBody(req), "code", 40));
        const pqxx::result r = w.exec_params(
            "UPDATE link_codes c SET used_at = now() FROM players p WHERE c.hash = sha256($1::bytea) AND "
            "c.used_at IS NULL AND c.expires_at > now() AND p.id = c.player RETURNING p.id, p.public_id, p.name",
            code);
        if (r.empty()) refuse(404, "this link code is not known, was used already or is older than ten minutes");
        const std::int64_t id = r[0][0].as<std::int64_t>();
        return json{
            {"player", r[0][1].as<std::string>()}, {"name", r[0][2].as<std::string>()}, {"token", newToken(w, id)}};
    });
}

void installAccounts(Routes& routes) {
    routes.post("/v1/players", [s = routes.shared](const httplib::Request& req, httplib::Response& res, pqxx::work& w) {
        // Players are free to make; one address cannot make them without end.
        if (!Shared::counted(w, "register:" + s->clientOf(req), s->cfg.registrationsPerWindow,
                             s->cfg.registrationWindowSeconds))
            refuse(429, "too many new players from this address; wait " +
                            std::to_string(s->cfg.registrationWindowSeconds) + " seconds");
        const json body = parseBody(req);
        const std::string name = checkedName(body, true);
        const std::string publicId = "p" + randomHex(8);
        const std::int64_t id =
            w.exec_params1("INSERT INTO players (public_id, name) VALUES ($1, $2) RETURNING id", publicId, name)[0]
                .as<std::int64_t>();
        res.status = 201;
        return json{{"player", publicId}, {"name", name}, {"token", newToken(w, id)}};
    });

    routes.postAs("/v1/session", Tx::Each,
                  [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                                      const Player& signedIn) {
                      Player p = signedIn;
                      const json body = parseBody(req);
                      if (const std::string name = checkedName(body, false); !name.empty() && name != p.name) {
                          w.exec_params("UPDATE players SET name = $1 WHERE id = $2", name, p.id);
                          p.name = name;
                      }
                      return json{{"player", p.publicId}, {"name", p.name}};
                  });
}

// A board's list size or the entries on either side of a player: 1 to 100.
int countParam(const httplib::Request& req, const char* name, int fallback) {
    if (!req.has_param(name)) return fallback;
    const std::string l = req.get_param_value(name);
    if (l.empty() || l.size() > 3 || !std::all_of(l.begin(), l.end(), ::isdigit))
        refuse(400, std::string("\"") + name + "\" must be 1 to 100");
    const int n = std::stoi(l);
    if (n < 1 || n > 100) refuse(400, std::string("\"") + name + "\" must be 1 to 100");
    return n;
}

// 53 bits: a seed that every JSON reader keeps exactly.
constexpr std::uint64_t kSeedMask = (std::uint64_t{1} << 53) - 1;

// The day's challenge at the server's clock: its seed from the date and the secret
// this server keeps, so no one can know a day's seed before a ticket of that day.
std::int64_t nowOf(const ServicesApi::Config& cfg);

// The best scores of today and of this week beside those of all time, named as the
// local cloud names them.
std::string periodBoard(const std::string& board, const std::string& period, std::int64_t now) {
    for (const BoardPeriod::Period p : BoardPeriod::kAll)
        if (BoardPeriod::nameOf(p) == period) return BoardPeriod::boardOf(board, p, now);
    return board;
}

// A leaderboard request's board for its ?period= (all, week or day; all when not given).
std::string boardFor(const httplib::Request& req, const std::string& board, const ServicesApi::Config& cfg) {
    const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    if (period != "all" && period != "week" && period != "day") refuse(400, "\"period\" is all, week or day");
    if (period != "all" && board != GPGSIds::leaderboard_best_score)
        refuse(404, "only the best scores have boards of the day and the week");
    return periodBoard(board, period, nowOf(cfg));
}

std::int64_t nowOf(const ServicesApi::Config& cfg) {
    return cfg.clockAt ? *cfg.clockAt : static_cast<std::int64_t>(std::time(nullptr));
}

DailyChallenge::Challenge challengeNow(pqxx::transaction_base& w, const ServicesApi::Config& cfg) {
    DailyChallenge::Challenge c = DailyChallenge::localAt(nowOf(cfg));
    c.seed =
        DailyChallenge::seedOf(c.day, w.exec("SELECT secret FROM daily_secret")[0][0].as<std::string>()) & kSeedMask;
    return c;
}

json challengeJson(const DailyChallenge::Challenge& c) {
    return json{{"day", c.day}, {"board", c.board}, {"seconds_left", c.secondsLeft}};
}

// Every scored run starts here: the server picks its seed, so no one can search
// seeds for a good one, and binds it to one player and one report. A run of the
// day's challenge ({"daily": true}) gets the day's seed and counts on its day's board.
void installRuns(Routes& routes) {
    routes.getAs("/v1/daily", Tx::Each,
                 [s = routes.shared](const httplib::Request&, httplib::Response&, pqxx::transaction_base& w,
                                     const Player&) { return challengeJson(challengeNow(w, s->cfg)); });
    routes.postInSteps("/v1/runs",
                       [s = routes.shared](const httplib::Request& req, httplib::Response& res, const Steps& db) {
                           const bool daily = !req.body.empty() && parseBody(req).value("daily", false);
                           const std::string id = randomHex(16);
                           std::uint64_t seed = std::stoull(randomHex(8), nullptr, 16) & kSeedMask;
                           std::optional<DailyChallenge::Challenge> challenge;
                           bool issued = false;
                           // Tickets long past use (of no report's use any more) go, and the new one is
                           // issued while the player holds fewer unused ones than allowed (issue_ticket).
                           db.statements([&](pqxx::transaction_base& w) {
                               if (!daily) {
                                   // Who asks and the ticket in one statement.
                                   issued = s->authenticate(req, w, "issue_ticket($4, a.player, $5, $6, NULL, $7)", id,
                                                            static_cast<std::int64_t>(seed), s->cfg.ticketSeconds,
                                                            ServicesApi::kMaxOpenTickets)[6]
                                                .as<bool>();
                                   return;
                               }
                               // A day's ticket: who asks first, then the day's seed, known to the server alone.
                               const Player p = s->authenticate(req, w);
                               challenge = challengeNow(w, s->cfg);
                               seed = challenge->seed;
                               issued = w.exec_params1("SELECT issue_ticket($1, $2, $3, $4, $5, $6)", id, p.id,
                                                       static_cast<std::int64_t>(seed), s->cfg.ticketSeconds,
                                                       challenge->board, ServicesApi::kMaxOpenTickets)[0]
                                            .as<bool>();
                           });
                           if (!issued)
                               refuse(429, "this player holds " + std::to_string(ServicesApi::kMaxOpenTickets) +
                                               " unused runs already; play one of them first");
                           res.status = 201;
                           json out{{"ticket", id}, {"seed", seed}, {"expires_in", s->cfg.ticketSeconds}};
                           if (challenge) out["daily"] = challengeJson(*challenge);
                           return out;
                       });
}

struct Ticket {
    std::uint64_t seed = 0;
    double age = 0;         // seconds since it was issued
    std::string challenge;  // the day's board of a challenge run; empty for any other
};

// A ticket the report could not claim: why not, as its refusal; nullopt when its
// report was accepted already (sent again after a lost answer).
std::optional<Ticket> whyNotClaimed(pqxx::transaction_base& w, const Player& p, const std::string& id,
                                    const std::string& request) {
    const pqxx::result r = w.exec_params(
        "SELECT player, expires_at < now(), used_at IS NOT NULL, COALESCE(request, ''), accepted_at IS NOT NULL "
        "FROM run_tickets WHERE id = $1",
        id);
    if (r.empty()) refuse(422, "the run's ticket is not one this server issued");
    if (r[0][0].as<std::int64_t>() != p.id) refuse(403, "the run's ticket was issued to another player");
    if (r[0][2].as<bool>()) {
        if (request.empty() || r[0][3].as<std::string>() != request)
            refuse(409, "the run's ticket was used by an earlier report");
        if (r[0][4].as<bool>()) return std::nullopt;
    } else if (r[0][1].as<bool>()) {
        refuse(410, "the run's ticket expired before it was reported");
    }
    // Claimable after all: another report of it changed it in between.
    refuse(503, "the run's ticket changed while this report claimed it; send it again");
}

// The report's ticket, claimed for it; refusals say why it cannot be used. The same
// report sent again (by its request id) may claim it again until it is accepted, as
// a server may have gone away while checking it; once accepted it is answered alike:
// nullopt.
//
// Claimed in one statement with the check of who sends it (claim_ticket): of two
// reports naming one ticket, the second waits on the row and finds it used. A ticket
// that is not even of the right form is refused after the check alone.
std::optional<Ticket> claimTicket(Shared& s, const httplib::Request& req, pqxx::transaction_base& w, Player& p,
                                  const json& body, const std::string& request) {
    const json* given = body.contains("ticket") ? &body["ticket"] : nullptr;
    const std::string* id = given && given->is_string() ? &given->get_ref<const std::string&>() : nullptr;
    if (!id || id->size() != 32 || !isHex(*id)) {
        p = s.authenticate(req, w);
        const std::string text = checkedText(body, "ticket", 64, false);
        if (text.empty()) refuse(422, "a score needs the ticket of the run that made it (POST /v1/runs)");
        refuse(422, "\"ticket\" is not a ticket of this server");
    }
    const pqxx::row r = s.authenticate(req, w, "claim_ticket($4, a.player, $5)", *id, request);
    p = Player{r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<std::string>()};
    if (!r[6].is_null()) {
        std::istringstream claimed(r[6].as<std::string>());
        Ticket t;
        std::int64_t seed = 0;
        claimed >> seed >> t.age >> t.challenge;
        t.seed = static_cast<std::uint64_t>(seed);
        return t;
    }
    return whyNotClaimed(w, p, *id, request);
}

// A day's or a week's board, or a day's challenge, that turned a month old now (when
// board is one of today's): its kept runs are cut to those of its top rows. Empty for
// the board of all time.
std::string prunedWith(const std::string& board, std::int64_t now) {
    const std::int64_t monthAgo = now - std::int64_t{ServicesApi::kChallengeDaysWhole} * 86400;
    if (DailyChallenge::isChallengeBoard(board)) return DailyChallenge::boardOf(DailyChallenge::dayOf(monthAgo));
    if (board.find("_day_") != std::string::npos) return periodBoard(GPGSIds::leaderboard_best_score, "day", monthAgo);
    if (board.find("_week_") != std::string::npos)
        return periodBoard(GPGSIds::leaderboard_best_score, "week", monthAgo);
    return {};
}

// The kept run of a visible entry: its recording and who played it, with an ETag of
// the recording, so a player who has it is answered 304 without it.
json answerRun(const httplib::Request& req, httplib::Response& res, const pqxx::result& r) {
    if (r.empty()) refuse(404, "there is no entry there");
    if (r[0][5].as<bool>()) refuse(403, "this player's runs are not shown");
    if (r[0][4].is_null()) refuse(404, "no recording of that entry's run is kept");
    const std::string etag = "\"" + r[0][6].as<std::string>() + "\"";
    res.set_header("ETag", etag);
    // Another run may come to the rank at any moment: asked again each time, cheaply.
    res.set_header("Cache-Control", "private, no-cache");
    if (req.get_header_value("If-None-Match") == etag) {
        res.status = 304;
        return json();
    }
    return json{{"rank", r[0][0].as<std::int64_t>()},
                {"player", r[0][1].as<std::string>()},
                {"name", r[0][2].as<std::string>()},
                {"score", r[0][3].as<std::int64_t>()},
                {"run", r[0][4].as<std::string>()}};
}

// rank, public id, name, score, recording, banned, etag of the entries of a board.
constexpr const char* kRunRows =
    "SELECT 1 + (SELECT COALESCE(SUM(c.players), 0) FROM score_counts c WHERE c.board = s.board AND c.score > "
    "s.score), p.public_id, p.name, s.score, r.recording, p.banned_at IS NOT NULL, r.etag FROM scores s "
    "JOIN players p ON p.id = s.player LEFT JOIN runs r ON r.board = s.board AND r.player = s.player AND "
    "r.score = s.score WHERE s.board = $1 ";

void installLeaderboards(Routes& routes) {
    // Watching: any signed-in player may fetch the kept run of an entry, by rank (of
    // the visible entries) or by its player.
    routes.getAs(R"(/v1/leaderboards/([A-Za-z0-9_]{1,64})/ranks/([0-9]{1,9})/run)", Tx::Each,
                 [s = routes.shared](const httplib::Request& req, httplib::Response& res, pqxx::transaction_base& w,
                                     const Player&) {
                     const std::string board = boardFor(req, checkedBoard(req.matches[1]), s->cfg);
                     const std::int64_t rank = std::stoll(req.matches[2]);
                     if (rank < 1) refuse(400, "ranks start at 1");
                     return answerRun(req, res,
                                      w.exec_params(std::string(kRunRows) +
                                                        "AND p.banned_at IS NULL ORDER BY s.score DESC, s.at ASC "
                                                        "OFFSET $2 LIMIT 1",
                                                    board, rank - 1));
                 });
    routes.getAs(R"(/v1/leaderboards/([A-Za-z0-9_]{1,64})/players/([A-Za-z0-9_-]{1,64})/run)", Tx::Each,
                 [s = routes.shared](const httplib::Request& req, httplib::Response& res, pqxx::transaction_base& w,
                                     const Player&) {
                     const std::string board = boardFor(req, checkedBoard(req.matches[1]), s->cfg);
                     return answerRun(req, res,
                                      w.exec_params(std::string(kRunRows) + "AND p.public_id = $2", board,
                                                    std::string(req.matches[2])));
                 });

    routes.postInSteps(R"(/v1/leaderboards/([A-Za-z0-9_]{1,64})/scores)", [s = routes.shared](
                                                                              const httplib::Request& req,
                                                                              httplib::Response& res, const Steps& db) {
        const std::string board = checkedBoard(req.matches[1]);
        const json body = parseBody(req);
        if (!body.contains("score") || !body["score"].is_number_integer())
            refuse(400, "\"score\" must be a whole number");
        const std::int64_t score = body["score"].get<std::int64_t>();
        if (score < 0 || score > 1000000) refuse(400, "\"score\" is out of range");
        if (!body.contains("run") || !body["run"].is_string()) refuse(422, "a score needs the recording of its run");
        const std::string request = requestId(body);
        Player p;
        std::optional<Ticket> ticket;
        json me;
        // The ticket is claimed first, and committed: of two reports naming it, one plays.
        db.statements([&](pqxx::transaction_base& w) {
            ticket = claimTicket(*s, req, w, p, body, request);
            if (!ticket) me = Leaderboard::entry(w, board, p.id);
        });
        if (!ticket) return json{{"accepted", true}, {"me", me}};
        const std::string ticketId = body["ticket"].get<std::string>();
        // A day's board takes runs of its own day's challenge alone, started from its seed.
        if (DailyChallenge::isChallengeBoard(board) && ticket->challenge != board) {
            db.statements([&](pqxx::transaction_base& w) {
                w.exec_params("UPDATE run_tickets SET request = NULL WHERE id = $1", ticketId);
            });
            refuse(422, ticket->challenge.empty()
                            ? "a run counts for a day's challenge only from a ticket of that challenge"
                            : "the run was of the challenge of another day (" + ticket->challenge + ")");
        }
        // Played again here with the game's own rules, on the verifiers and holding no
        // database connection: only the score the run really ended on counts, and only
        // what its frames earned unlocks.
        run::RunLimits limits;
        limits.seed = ticket->seed;
        limits.wallSeconds = ticket->age + s->cfg.wallSlackSeconds;
        limits.cpuSeconds = s->cfg.verifyCpuSeconds;
        run::RunVerdict v;
        // Not played now: the same report sent again claims its ticket again.
        if (!s->pool.run([&] { v = run::replayRun(body["run"].get_ref<const std::string&>(), limits); }))
            refuse(503, "the server has more runs to check than it can take now; send it again shortly");
        // Refused for what the recording holds: the ticket stays used, so one ticket
        // cannot be tried with one recording after another.
        auto refused = [&](const std::string& why) {
            // Said in the log too: the operator's first sight of a client that records wrongly.
            std::fprintf(stderr, "tolvane-server: a report of %s refused: %s\n", p.publicId.c_str(), why.c_str());
            db.statements([&](pqxx::transaction_base& w) {
                w.exec_params("UPDATE run_tickets SET request = NULL WHERE id = $1", ticketId);
            });
            res.status = 422;
            return json{{"error", why}};
        };
        if (!v.ended) return refused("the run's recording was refused: " + v.why);
        if (v.score != score)
            return refused("the run's recording ends on " + std::to_string(v.score) + ", not " + std::to_string(score));
        // A run of the day's challenge is a scored run as any other: it counts on the
        // best scores too, from its one ticket; and every run counts on today's and
        // this week's best scores, each keeping the run of its player's best there, to
        // be watched from its own rows.
        Leaderboard::Accepted accepted{ticketId,
                                       p.id,
                                       score,
                                       v.achievements,
                                       {board},
                                       {},
                                       ServicesApi::kOldChallengeRunsKept,
                                       body["run"].get<std::string>()};
        if (board != GPGSIds::leaderboard_best_score) accepted.boards.emplace_back(GPGSIds::leaderboard_best_score);
        for (const char* period : {"day", "week"})
            accepted.boards.push_back(periodBoard(GPGSIds::leaderboard_best_score, period, nowOf(s->cfg)));
        for (const std::string& b : accepted.boards) accepted.pruned.push_back(prunedWith(b, nowOf(s->cfg)));
        Leaderboard::Report report;
        db.statements([&](pqxx::transaction_base& w) { report = Leaderboard::accept(w, accepted); });
        if (report.banned) refuse(403, "this player may not report scores");
        me = report.me;
        res.status = 200;
        return json{{"accepted", true}, {"me", me}, {"earned", v.achievements}};
    });

    routes.getAs(
        R"(/v1/leaderboards/([A-Za-z0-9_]{1,64})/me)", Tx::Each,
        [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                            const Player& p) {
            return json{{"me", Leaderboard::entry(w, boardFor(req, checkedBoard(req.matches[1]), s->cfg), p.id)}};
        });

    routes.getAs(R"(/v1/leaderboards/([A-Za-z0-9_]{1,64})/around)", Tx::Each,
                 [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                                     const Player& p) {
                     const std::string board = boardFor(req, checkedBoard(req.matches[1]), s->cfg);
                     return Leaderboard::around(w, board, p.id, countParam(req, "count", 5));
                 });

    routes.getAs(R"(/v1/leaderboards/([A-Za-z0-9_]{1,64}))", Tx::Each,
                 [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                                     const Player& p) {
                     const std::string board = boardFor(req, checkedBoard(req.matches[1]), s->cfg);
                     // Pages: ?start=R begins the list at its R-th entry (1, the best, unless given).
                     std::int64_t start = 1;
                     if (req.has_param("start")) {
                         const std::string v = req.get_param_value("start");
                         if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), ::isdigit) ||
                             (start = std::stoll(v)) < 1)
                             refuse(400, "\"start\" must be a place in the list from 1");
                     }
                     return Leaderboard::top(w, board, countParam(req, "limit", 10), p.id, start - 1);
                 });
}

void installAchievements(Routes& routes) {
    // The tutorial's achievement, from the recording of a tutorial played from its
    // ticket up to the moment its guide says it is complete.
    routes.postInSteps("/v1/achievements/tutorial", [s = routes.shared](const httplib::Request& req,
                                                                        httplib::Response& res, const Steps& db) {
        const json body = parseBody(req);
        if (!body.contains("run") || !body["run"].is_string())
            refuse(422, "the tutorial's achievement needs the recording of the tutorial");
        const std::string request = requestId(body);
        Player p;
        std::optional<Ticket> ticket;
        db.statements([&](pqxx::transaction_base& w) { ticket = claimTicket(*s, req, w, p, body, request); });
        const std::string ticketId = body["ticket"].get<std::string>();
        const std::string id = GPGSIds::achievement_ready_to_start;
        if (!ticket) return json{{"unlocked", id}};
        run::RunLimits limits;
        limits.seed = ticket->seed;
        limits.wallSeconds = ticket->age + s->cfg.wallSlackSeconds;
        limits.cpuSeconds = s->cfg.verifyCpuSeconds;
        std::string why;
        if (!s->pool.run([&] { why = run::replayTutorial(body["run"].get_ref<const std::string&>(), limits); }))
            refuse(503, "the server has more runs to check than it can take now; send it again shortly");
        db.transaction([&](pqxx::work& w) {
            if (!why.empty()) {
                w.exec_params("UPDATE run_tickets SET request = NULL WHERE id = $1", ticketId);
                return;
            }
            w.exec_params("UPDATE run_tickets SET accepted_at = now() WHERE id = $1", ticketId);
            w.exec_params("INSERT INTO achievements (player, achievement) VALUES ($1, $2) ON CONFLICT DO NOTHING", p.id,
                          id);
        });
        if (!why.empty()) {
            res.status = 422;
            return json{{"error", "the tutorial's recording was refused: " + why}};
        }
        return json{{"unlocked", id}};
    });

    // Unlocked by the server from the runs it verified; asking for one changes nothing.
    routes.postAs(
        "/v1/achievements", Tx::Each,
        [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                            const Player& p) {
            const json body = parseBody(req);
            const std::string id = checkedText(body, "achievement", 64);
            if (std::find(GPGSIds::achievements.begin(), GPGSIds::achievements.end(), id) ==
                GPGSIds::achievements.end())
                refuse(404, "there is no achievement \"" + id + "\"");
            if (w.exec_params("SELECT 1 FROM achievements WHERE player = $1 AND achievement = $2", p.id, id).empty())
                refuse(403, "\"" + id + "\" is unlocked by a run the server verified, not by asking");
            return json{{"unlocked", id}};
        });

    routes.getAs(
        "/v1/achievements", Tx::Each,
        [s = routes.shared](const httplib::Request&, httplib::Response&, pqxx::transaction_base& w, const Player& p) {
            json list = json::array();
            for (const auto& row :
                 w.exec_params("SELECT achievement, extract(epoch FROM at)::BIGINT FROM achievements WHERE player = $1 "
                               "ORDER BY at",
                               p.id))
                list.push_back({{"achievement", row[0].as<std::string>()}, {"at", row[1].as<std::int64_t>()}});
            return json{{"unlocked", list}};
        });
}

// Every commit is a new version and an open takes the newest: the conflict rule
// "keep the most recently saved".
void installSaves(Routes& routes) {
    routes.postInSteps(R"(/v1/saves/([A-Za-z0-9_]{1,64})/open)",
                       [s = routes.shared](const httplib::Request& req, httplib::Response&, const Steps& db) {
                           const std::string name = checkedSave(req.matches[1]);
                           const json body = parseBody(req);
                           if (body.value("policy", std::string("most-recent")) != "most-recent")
                               refuse(400, "the only conflict rule is \"most-recent\"");
                           // Who asks and the newest version in one statement.
                           json out;
                           db.statements([&](pqxx::transaction_base& w) {
                               out = json{{"version", s->authenticate(req, w,
                                                                      "SELECT COALESCE(MAX(s.version), 0) FROM saves s "
                                                                      "WHERE s.player = a.player AND s.name = $4",
                                                                      name)[6]
                                                          .as<std::int64_t>()}};
                           });
                           return out;
                       });

    routes.getAs(R"(/v1/saves/([A-Za-z0-9_]{1,64})/([0-9]{1,18}))", Tx::Each,
                 [s = routes.shared](const httplib::Request& req, httplib::Response&, pqxx::transaction_base& w,
                                     const Player& p) {
                     const std::string name = checkedSave(req.matches[1]);
                     const std::int64_t version = std::stoll(req.matches[2]);
                     if (version == 0) return json{{"data", ""}, {"description", ""}};
                     const pqxx::result r = w.exec_params(
                         "SELECT encode(data, 'hex'), description FROM saves WHERE player = $1 AND name = $2 AND "
                         "version = $3",
                         p.id, name, version);
                     if (r.empty()) refuse(404, "this save has no such version");
                     return json{{"data", r[0][0].as<std::string>()}, {"description", r[0][1].as<std::string>()}};
                 });

    routes.postInSteps(R"(/v1/saves/([A-Za-z0-9_]{1,64}))", [s = routes.shared](const httplib::Request& req,
                                                                                httplib::Response&, const Steps& db) {
        const std::string name = checkedSave(req.matches[1]);
        const json body = parseBody(req);
        const std::string data = checkedText(body, "data", 2 * ServicesApi::kMaxSave, false);
        if (data.size() % 2 != 0 || !isHex(data))
            refuse(400, "\"data\" must be the save's bytes in lowercase hexadecimal");
        const std::string description = checkedText(body, "description", ServicesApi::kMaxDescription, false);
        const std::string request = requestId(body);
        // Who asks and the commit in one statement (commit_save, Migrations): one
        // writer of a player's saves at a time, a write sent again done once, the
        // newest version answered.
        json out;
        db.statements([&](pqxx::transaction_base& w) {
            out = json{{"version", s->authenticate(req, w, "commit_save(a.player, $4, $5, decode($6, 'hex'), $7)", name,
                                                   request, data, description)[6]
                                       .as<std::int64_t>()}};
        });
        return out;
    });
}

// The health check, and the answers for what no handler took.
void installHealthAndErrors(httplib::Server& http, const ServicesApi::Config& cfg) {
    http.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    // A POST to no route is read under the same bound before its 404.
    http.Post(".*", bounded(cfg.maxBody, [](const httplib::Request&, httplib::Response& res) {
                  refusedBody(res, 404, "there is no such request");
              }));
    // Only these methods are answered; the library would read the body of any other
    // whole before finding no route for it.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET" || req.method == "POST" || req.method == "OPTIONS" || req.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        refusedBody(res, 405, "this server answers GET and POST only");
        return httplib::Server::HandlerResponse::Handled;
    });

    // Refusals before any handler (too large a body) reach the page too, so that it
    // reads them as refusals and not as an unreachable server.
    http.set_error_handler([cfg](const httplib::Request& req, httplib::Response& res) {
        allowCrossOrigin(cfg.allowedOrigins, req, res);
        if (!res.body.empty()) return;
        const char* why = res.status == 413   ? "the body is larger than this server takes"
                          : res.status == 404 ? "there is no such request"
                                              : "the request was refused";
        res.set_content(json{{"error", why}}.dump(), "application/json");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"error":"the server could not answer this request"})", "application/json");
    });
}

}  // namespace

void ServicesApi::install(httplib::Server& http) {
    http.set_payload_max_length(config_.maxBody);
    installCrossOrigin(http, config_);
    Routes routes{http, std::make_shared<Shared>(config_)};
    installAccounts(routes);
    installTokens(routes);
    installRuns(routes);
    installLeaderboards(routes);
    installAchievements(routes);
    installSaves(routes);
    installHealthAndErrors(http, config_);
}

}  // namespace tolvane::server
