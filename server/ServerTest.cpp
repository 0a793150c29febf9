// Probes of a running services server, started by scripts/server-test.sh with a
// fresh database: TOLVANE_TEST_URL is its address, TOLVANE_TEST_RUN a kept best
// run of the game (its "score" note says what it ended on).
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/Replay.hpp"

namespace {

using json = nlohmann::json;

// What the tests share, read from the environment on first use and kept for the whole process.
// Port 0 means no server was given, and runScore 0 means the run could not be loaded or has no
// usable score note; SetUp tells the two apart.
struct Server {
    std::string host;
    int port = 0;
    tv::Replay run;
    std::int64_t runScore = 0;

    static Server& get() {
        static Server s = [] {
            Server made;
            const char* url = std::getenv("TOLVANE_TEST_URL");
            const char* runFile = std::getenv("TOLVANE_TEST_RUN");
            if (!url || !runFile) return made;
            std::string u = std::string(url).substr(7);
            made.host = u.substr(0, u.rfind(':'));
            made.port = std::atoi(u.c_str() + u.rfind(':') + 1);
            std::string error;
            if (tv::Replay::load(runFile, made.run, error) && made.run.note("score"))
                made.runScore = std::atoll(made.run.note("score")->value.c_str());
            return made;
        }();
        return s;
    }
};

// Status 0 means no answer came at all. A body that is not JSON is held as a discarded value, for
// which is_object() is false.
struct Reply {
    int status = 0;
    json body;
};

// Opens a new client for each request, so no connection state carries over between calls. An empty
// token sends no Authorization header at all, which is how the tests act as somebody not signed
// in; body is ignored for GET.
Reply call(const std::string& method, const std::string& path, const std::string& body, const std::string& token = "") {
    const Server& s = Server::get();
    httplib::Client c(s.host, s.port);
    c.set_read_timeout(20, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET" ? c.Get(path, h) : c.Post(path, h, body, "application/json");
    if (!r) return {};
    // Parsing with exceptions off lets a malformed answer reach the caller along with its status,
    // instead of throwing from here.
    return {r->status, json::parse(r->body, nullptr, false)};
}

// Registers a fresh player and returns its token. Tests sign up their own players, so they start
// without entries or unlocks whatever ran before, although the board itself is shared. A failed
// sign-up is recorded but does not stop the test.
std::string signUp(const std::string& name) {
    const Reply r = call("POST", "/v1/players", json{{"name", name}}.dump());
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body.value("token", std::string());
}

// A missing run leaves the "run" field out of the body altogether, which is a different request
// from one with an empty or unreadable run.
Reply report(const std::string& token, std::int64_t score, const std::optional<std::string>& run) {
    json b{{"score", score}};
    if (run) b["run"] = *run;
    return call("POST", "/v1/leaderboards/leaderboard_best_score/scores", b.dump(), token);
}

// The player's own score on the board. Nullopt covers a request that was not answered with 200 as
// well as a player who has no entry.
std::optional<std::int64_t> entry(const std::string& token) {
    const Reply r = call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", token);
    if (r.status != 200 || !r.body["me"].is_object()) return std::nullopt;
    return r.body["me"]["score"].get<std::int64_t>();
}

// Without a server each test is skipped, so the suite still passes where none is running; with a
// server but no usable run it fails. Either way the test's body does not run.
class Probe : public testing::Test {
protected:
    void SetUp() override {
        if (Server::get().port == 0) GTEST_SKIP() << "no server given (scripts/server-test.sh starts one)";
        ASSERT_GT(Server::get().runScore, 0) << "TOLVANE_TEST_RUN is not a kept best run";
    }
    const tv::Replay& run() const { return Server::get().run; }
    std::int64_t score() const { return Server::get().runScore; }
};

// Only the score the run really ends on counts; everything else is refused and the
// entry stays as it was.
TEST_F(Probe, ForgedScoresAreRefused) {
    const std::string token = signUp("Forger");
    // Keeps every frame and its duration but none of the input, so the recording is as long as the
    // real one and still claims its score.
    tv::Replay lessTouches = run();
    for (tv::Replay::Frame& f : lessTouches.frames) f.events.clear();
    tv::Replay otherScene = run();
    // The added setting and the claimed score are both 999, so the forgery agrees with itself;
    // what is wrong is where the recording starts.
    otherScene.scene = "LoseScreen";
    otherScene.settings.push_back({'i', "Score", "999"});
    // Only the fingerprint differs from the honest report, so nothing else can explain the
    // refusal.
    tv::Replay otherBuild = run();
    otherBuild.fingerprint = "0000000000000000";
    struct Case {
        const char* name;
        std::int64_t score;
        std::optional<std::string> run;
    };
    const Case cases[] = {
        {"another score", score() + 1, run().text()},
        {"no recording", score(), std::nullopt},
        {"recording with its touches removed", score(), lessTouches.text()},
        {"recording starting on the result screen", 999, otherScene.text()},
        {"recording of another build", score(), otherBuild.text()},
        {"not a recording", score(), std::string("hello")},
    };
    for (const Case& c : cases) {
        const Reply r = report(token, c.score, c.run);
        EXPECT_EQ(r.status, 422) << c.name << ": " << r.body.dump();
        EXPECT_TRUE(r.body.contains("error")) << c.name;
    }
    EXPECT_EQ(entry(token), std::nullopt);
    // The same token then sends the untouched run and is accepted, which shows that the refusals
    // came from what was sent and that they do not lock the player out.
    const Reply honest = report(token, score(), run().text());
    EXPECT_EQ(honest.status, 200) << honest.body.dump();
    EXPECT_EQ(entry(token), score());
}

// A token is the account: a wrong one, a changed one or none is refused, and nothing
// a player sends reaches another's entries.
TEST_F(Probe, OnlyTheOwnTokenCounts) {
    const std::string ana = signUp("Ana"), bob = signUp("Bob");
    ASSERT_EQ(report(ana, score(), run().text()).status, 200);
    std::string changed = ana;
    // Picks a letter that differs from the first one whatever that is, so the token keeps its
    // length and is certain to be wrong.
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    for (const std::string& t : {changed, std::string(64, '0'), std::string("short"), std::string()}) {
        EXPECT_EQ(call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", t).status, 401) << t;
        EXPECT_EQ(call("POST", "/v1/achievements", R"({"achievement":"achievement_tolvane_pro"})", t).status, 401);
    }
    EXPECT_EQ(call("POST", "/v1/saves/Best", R"({"data":"3939","description":"x"})", bob).status, 200);
    // Bob has just stored a save under this name, yet Ana's opens at version 0, so saves are kept
    // per player. The default of -1 keeps a missing field from passing as version 0.
    const Reply anaSave = call("POST", "/v1/saves/Best/open", "{}", ana);
    EXPECT_EQ(anaSave.body.value("version", -1), 0);
    EXPECT_EQ(entry(bob), std::nullopt);
    EXPECT_EQ(entry(ana), score());
    // The list ranks both, each by their own best.
    report(bob, score(), run().text());
    const Reply list = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", bob);
    ASSERT_EQ(list.status, 200);
    // Bob's score equals Ana's and was reported later, so rank 1 holds only if equal scores share
    // a rank. It also needs nobody on the board above the kept run's score.
    EXPECT_EQ(list.body["me"]["rank"], 1);
}

// Bad bodies get a clear refusal, and the server goes on answering.
TEST_F(Probe, HostileBodiesAreRefusedWithoutACrash) {
    const std::string token = signUp("Mallory");
    struct Case {
        const char* name;
        std::string path, body;
        int status;
    };
    // The brackets are never closed, so this is invalid at any depth; the depth is there to strain
    // a parser that recurses once per bracket.
    std::string deep(100000, '[');
    // The score cases send "x" as the run, which is no recording and would earn 422 by itself, so
    // their 400 or 404 shows that score and board are checked first. 1e300 is a valid JSON number
    // but does not fit 64 bits. The last body is 5 << 20, or 5,242,880, bytes of spaces.
    const Case cases[] = {
        {"not JSON", "/v1/achievements", "{\"achievement\":", 400},
        {"an array", "/v1/achievements", "[1,2,3]", 400},
        {"deeply nested", "/v1/achievements", deep, 400},
        {"a number for a text", "/v1/achievements", R"({"achievement":7})", 400},
        {"an unknown achievement", "/v1/achievements", R"({"achievement":"achievement_everything"})", 404},
        {"a score that is text", "/v1/leaderboards/leaderboard_best_score/scores", R"({"score":"12","run":"x"})", 400},
        {"a score out of range", "/v1/leaderboards/leaderboard_best_score/scores", R"({"score":-5,"run":"x"})", 400},
        {"a huge score", "/v1/leaderboards/leaderboard_best_score/scores", R"({"score":1e300,"run":"x"})", 400},
        {"an unknown board", "/v1/leaderboards/leaderboard_other/scores", R"({"score":1,"run":"x"})", 404},
        {"save data not hex", "/v1/saves/Best", R"({"data":"zz","description":"x"})", 400},
        {"save too large", "/v1/saves/Best", "{\"data\":\"" + std::string(20000, 'a') + "\"}", 400},
        {"another save", "/v1/saves/Other/open", "{}", 404},
        {"control characters in a name", "/v1/session", "{\"name\":\"a\\u0001b\"}", 400},
        {"a name too long", "/v1/session", "{\"name\":\"" + std::string(200, 'n') + "\"}", 400},
        {"an unknown request", "/v1/everything", "{}", 404},
        {"a body over the limit", "/v1/achievements", std::string(5u << 20, ' '), 413},
    };
    for (const Case& c : cases) {
        const Reply r = call("POST", c.path, c.body, token);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.dump();
        EXPECT_TRUE(r.body.is_object() && r.body.contains("error")) << c.name;
    }
    // Asked after all the bad bodies, once without a token and once as the player who sent them,
    // to show that both the server and that account still work.
    EXPECT_EQ(call("GET", "/v1/health", "").status, 200);
    EXPECT_EQ(call("POST", "/v1/session", "{}", token).status, 200);
}

TEST_F(Probe, UnlockTwiceKeepsTheFirst) {
    const std::string token = signUp("Una");
    // The repeat must also be answered with 200, so a client may send an unlock again without
    // treating it as an error; the list must still hold one entry.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call("POST", "/v1/achievements", R"({"achievement":"achievement_nice_shooter"})", token).status, 200);
    const Reply r = call("GET", "/v1/achievements", "", token);
    ASSERT_EQ(r.body["unlocked"].size(), 1u);
}

// Requests over the player's limit are refused with "try later", and only theirs.
TEST_F(Probe, RateLimitedPerPlayer) {
    const std::string busy = signUp("Busy"), calm = signUp("Calm");
    int refused = 0;
    // Adds one for each 429. The check asks only for more than zero, because the exact number
    // depends on the server's limit and on where its window begins; the limit has to be below 200
    // for this to hold.
    for (int i = 0; i < 200; ++i) refused += call("GET", "/v1/achievements", "", busy).status == 429;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(call("GET", "/v1/achievements", "", calm).status, 200);
}

// New players are limited per address (TOLVANE_TEST_REGISTER_RATE a minute): another
// loopback address, as another machine, fills its share; the others keep theirs.
TEST_F(Probe, RegistrationIsLimitedPerAddress) {
    const char* rate = std::getenv("TOLVANE_TEST_REGISTER_RATE");
    if (!rate) GTEST_SKIP() << "the server's registration limit is not given";
    const Server& s = Server::get();
    // A client of its own, since call() cannot choose the source address. Using another address
    // also keeps this test from spending the registrations that signUp needs in the other tests.
    httplib::Client crowd(s.host, s.port);
    crowd.set_interface("127.0.0.2");  // bound as the source address
    int made = 0, refused = 0;
    // The <= sends one request more than the rate: with a rate of 5, six go out, five are created
    // and the sixth is refused. The counts hold only if all of them fall into one window.
    for (int i = 0; i <= std::atoi(rate); ++i) {
        const httplib::Result r = crowd.Post("/v1/players", R"({"name":"Crowd"})", "application/json");
        ASSERT_TRUE(r) << "no answer to 127.0.0.2";
        made += r->status == 201;
        refused += r->status == 429;
    }
    EXPECT_EQ(made, std::atoi(rate));
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(signUp("Elsewhere").empty());
}

// scripts/server-test.sh lets pages of http://game.example call, and no other: the
// browser's preflight and every answer, refusals too, say so, and never let cookies in.
TEST_F(Probe, OnlyTheAllowedOriginMayCallFromAPage) {
    const Server& s = Server::get();
    httplib::Client c(s.host, s.port);
    // get_header_value gives an empty string for an absent header, so "" here means that the
    // header must not be sent. The third origin begins with the allowed one, which catches a
    // comparison by prefix.
    struct Case {
        const char* origin;
        int preflight;
        const char* allowed;  // what Access-Control-Allow-Origin answers; "" none
    } cases[] = {
        {"http://game.example", 204, "http://game.example"},
        {"http://evil.example", 403, ""},
        {"http://game.example.evil.example", 403, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.origin);
        const httplib::Headers asked{{"Origin", k.origin},
                                     {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "authorization, content-type"}};
        const httplib::Result pre = c.Options("/v1/leaderboards/leaderboard_best_score/scores", asked);
        ASSERT_TRUE(pre);
        EXPECT_EQ(pre->status, k.preflight);
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), k.allowed);
        EXPECT_FALSE(pre->has_header("Access-Control-Allow-Credentials"));
        if (k.preflight == 204) {
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
        }
        // An answer and a refusal (no token) alike.
        for (const char* path : {"/v1/health", "/v1/achievements"}) {
            // The status is not checked, because it is the missing header that makes a browser
            // withhold the answer from the page. Vary is expected for foreign origins too, so that
            // a cache never hands one origin's answer to another.
            const httplib::Result r = c.Get(path, {{"Origin", k.origin}});
            ASSERT_TRUE(r);
            EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), k.allowed) << path;
            EXPECT_EQ(r->get_header_value("Vary"), "Origin") << path;
        }
    }
}

// Two players, each having played on a device of their own: the board that either
// of them reads holds both bests, ranked.
TEST_F(Probe, TwoPlayersOnOneBoard) {
    const char* players = std::getenv("TOLVANE_TEST_PLAYERS");
    if (!players) GTEST_SKIP() << "no players' data folders given";
    struct Device {
        std::string token, player;
        std::int64_t best = 0;
    };
    std::vector<Device> devices;
    std::istringstream dirs(players);
    // The folders are separated by whitespace, so their paths cannot contain any.
    for (std::string dir; dirs >> dir;) {
        Device d;
        std::ifstream account(dir + "/services-account");
        std::string url;
        // The account file holds the server's address, the token and the player's id, in that
        // order; the address is read only to get past it.
        ASSERT_TRUE(account >> url >> d.token >> d.player) << dir;
        tv::Replay best;
        std::string error;
        ASSERT_TRUE(tv::Replay::load(dir + "/best-run.rec", best, error) && best.note("score")) << error;
        d.best = std::atoll(best.note("score")->value.c_str());
        devices.push_back(d);
    }
    ASSERT_EQ(devices.size(), 2u);
    for (const Device& reader : devices) {
        const Reply r = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", reader.token);
        ASSERT_EQ(r.status, 200);
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> seen;  // player: score, rank
        // Keyed by player id because the other tests leave their players on this board too. Both
        // devices' players must be within the 100 entries asked for.
        for (const json& e : r.body["entries"]) seen[e["player"]] = {e["score"], e["rank"]};
        for (const Device& d : devices) {
            ASSERT_TRUE(seen.count(d.player)) << d.player << " is not on the board";
            EXPECT_EQ(seen[d.player].first, d.best);
        }
        const auto& a = seen[devices[0].player];
        const auto& b = seen[devices[1].player];
        // The higher score must have the smaller rank: 30 at rank 1 against 20 at rank 2 gives
        // true on both sides. Equal scores at a shared rank give false on both sides and pass as
        // well.
        EXPECT_EQ(a.first > b.first, a.second < b.second);
        // "me" follows the token, so each reader must find their own best there and not the
        // other's.
        EXPECT_EQ(r.body["me"]["score"], reader.best);
    }
}

}  // namespace
