// Probes of a running services server, started by scripts/server-test.sh with a
// fresh database: TOLVANE_TEST_URL is its address. The runs reported are played
// here by the autoplayer from tickets the server issued, as a player's game would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "platform/record/Replay.hpp"
#include "run/RunCheck.hpp"
#include "run/RunPlayer.hpp"
#include "services/DailyChallenge.hpp"

namespace {

using json = nlohmann::json;

struct Server {
    std::string host;
    int port = 0;

    static Server& get() {
        static Server s = [] {
            Server made;
            const char* url = std::getenv("TOLVANE_TEST_URL");
            if (!url) return made;
            std::string u = std::string(url).substr(7);
            made.host = u.substr(0, u.rfind(':'));
            made.port = std::atoi(u.c_str() + u.rfind(':') + 1);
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

constexpr const char* kScores = "/v1/leaderboards/leaderboard_best_score/scores";

// A run the player started: its ticket, and the run as the autoplayer played it.
struct PlayedTicket {
    std::string ticket;
    tv::Replay replay;
    std::int64_t score = 0;
    std::uint64_t seed = 0;
};

PlayedTicket startRun(const std::string& token) {
    const Reply r = call("POST", "/v1/runs", "{}", token);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    PlayedTicket run;
    run.ticket = r.body.value("ticket", std::string());
    run.seed = r.body.value("seed", std::uint64_t{0});
    return run;
}

// Plays the ticket's run (the player's skill and luck from playerSeed).
PlayedTicket play(PlayedTicket run, std::uint64_t playerSeed, bool strong = false) {
    const tolvane::run::PlayedRun played = tolvane::run::playRun({run.ticket, run.seed}, playerSeed, strong);
    std::string error;
    EXPECT_TRUE(tv::Replay::parse(played.recording, run.replay, error)) << error;
    run.score = played.score;
    return run;
}

PlayedTicket honestRun(const std::string& token, std::uint64_t playerSeed = 1) {
    return play(startRun(token), playerSeed);
}

Reply report(const std::string& token, std::int64_t score, const std::optional<std::string>& run,
             const std::string& ticket, const std::string& request = "") {
    json b{{"score", score}, {"ticket", ticket}};
    if (run) b["run"] = *run;
    if (!request.empty()) b["request"] = request;
    return call("POST", kScores, b.dump(), token);
}
Reply report(const std::string& token, const PlayedTicket& run) {
    return report(token, run.score, run.replay.text(), run.ticket);
}

// The player's own score on the board. Nullopt covers a request that was not answered with 200 as
// well as a player who has no entry.
std::optional<std::int64_t> entry(const std::string& token) {
    const Reply r = call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", token);
    if (r.status != 200 || !r.body["me"].is_object()) return std::nullopt;
    return r.body["me"]["score"].get<std::int64_t>();
}

// Every rank the server answers agrees: the list's (a whole board of fewer than 100
// entries), each by the entries above it; the player's own; those around them.
void expectRanksAgree(const std::string& token) {
    const Reply list = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", token);
    const Reply around = call("GET", "/v1/leaderboards/leaderboard_best_score/around?count=3", "", token);
    ASSERT_EQ(list.status, 200) << list.body.dump();
    ASSERT_EQ(around.status, 200) << around.body.dump();
    const json& entries = list.body["entries"];
    ASSERT_LT(entries.size(), 100u);
    std::map<std::string, std::int64_t> rankOf;
    for (const json& e : entries) {
        std::int64_t above = 0;
        for (const json& o : entries) above += o["score"] > e["score"];
        EXPECT_EQ(e["rank"], above + 1) << e.dump();
        rankOf[e["player"]] = e["rank"];
    }
    for (const json& e : around.body["entries"]) EXPECT_EQ(e["rank"], rankOf[e["player"]]) << e.dump();
    EXPECT_EQ(list.body["me"], around.body["me"]);
    if (list.body["me"].is_object()) {
        bool listed = false;
        for (const json& e : around.body["entries"]) listed = listed || e["rank"] == list.body["me"]["rank"];
        EXPECT_TRUE(listed) << "the player is not among the entries around them";
    }
}

class Probe : public testing::Test {
protected:
    void SetUp() override {
        if (Server::get().port == 0) GTEST_SKIP() << "no server given (scripts/server-test.sh starts one)";
    }
};

// Only the score the run really ends on counts; everything else is refused and the
// entry stays as it was.
TEST_F(Probe, ForgedScoresAreRefused) {
    const std::string token = signUp("Forger");
    struct Case {
        const char* name;
        std::function<void(PlayedTicket&, std::int64_t& score, std::optional<std::string>& text)> forge;
    };
    const Case cases[] = {
        {"another score", [](PlayedTicket&, std::int64_t& score, auto&) { ++score; }},
        {"no recording", [](PlayedTicket&, auto&, std::optional<std::string>& text) { text.reset(); }},
        {"recording with its touches removed",
         [](PlayedTicket& r, auto&, std::optional<std::string>& text) {
             for (tv::Replay::Frame& f : r.replay.frames) f.events.clear();
             text = r.replay.text();
         }},
        {"recording starting on the result screen",
         [](PlayedTicket& r, std::int64_t& score, std::optional<std::string>& text) {
             r.replay.scene = "LoseScreen";
             r.replay.settings.push_back({'i', "Score", "999"});
             score = 999;
             text = r.replay.text();
         }},
        {"recording of another build",
         [](PlayedTicket& r, auto&, std::optional<std::string>& text) {
             r.replay.fingerprint = "0000000000000000";
             text = r.replay.text();
         }},
        {"not a recording", [](PlayedTicket&, auto&, std::optional<std::string>& text) { text = "hello"; }},
    };
    for (const Case& c : cases) {
        PlayedTicket run = honestRun(token);
        std::int64_t score = run.score;
        std::optional<std::string> text = run.replay.text();
        c.forge(run, score, text);
        const Reply r = report(token, score, text, run.ticket);
        EXPECT_EQ(r.status, 422) << c.name << ": " << r.body.dump();
        EXPECT_TRUE(r.body.contains("error")) << c.name;
    }
    EXPECT_EQ(entry(token), std::nullopt);
    const PlayedTicket honest = honestRun(token);
    const Reply accepted = report(token, honest);
    EXPECT_EQ(accepted.status, 200) << accepted.body.dump();
    EXPECT_EQ(entry(token), honest.score);
}

// The cheats a player could try with the server's own tickets: each refused, with
// its reason, and the board unchanged.
TEST_F(Probe, RunsCountOnlyFromTheirOwnTicket) {
    const std::string ana = signUp("Ana"), bob = signUp("Bob");
    auto frames = [](PlayedTicket r, double seconds, std::size_t extra = 0) {
        for (tv::Replay::Frame& f : r.replay.frames) f.seconds = seconds;
        r.replay.frames.resize(r.replay.frames.size() + extra, {seconds, {}});
        return r;
    };
    const PlayedTicket anas = honestRun(ana);
    ASSERT_EQ(report(ana, anas).status, 200);
    struct Case {
        const char* name;
        std::function<Reply()> cheat;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"Ana's recording as Bob's", [&] { return report(bob, anas); }, 403, "another player"},
        {"Bob's run on Ana's used ticket",
         [&] {
             PlayedTicket r = honestRun(bob);
             r.ticket = anas.ticket;
             return report(bob, r);
         },
         403, "another player"},
        {"a report sent again with a new request id",
         [&] { return report(ana, anas.score, anas.replay.text(), anas.ticket, "ab12"); }, 409, "used"},
        {"a ticket the server never issued",
         [&] {
             PlayedTicket r = honestRun(bob);
             r.ticket = std::string(32, 'a');
             return report(bob, r);
         },
         422, "not one this server issued"},
        {"no ticket", [&] { return report(bob, 1, anas.replay.text(), ""); }, 422, "ticket"},
        {"a run played from another ticket's seed",
         [&] {
             const PlayedTicket other = honestRun(bob), fresh = startRun(bob);
             PlayedTicket r = other;
             r.ticket = fresh.ticket;
             return report(bob, r);
         },
         422, "seed"},
        {"240 frames a second", [&] { return report(bob, frames(honestRun(bob), 1.0 / 240)); }, 422, "shorter"},
        {"zero-length frames", [&] { return report(bob, frames(honestRun(bob), 0, 20000)); }, 422, "shorter"},
        {"95 a second, each frame just long enough", [&] { return report(bob, frames(honestRun(bob), 0.0105)); }, 422,
         "faster"},
        {"slow motion: more game time than the wall time since the ticket",
         [&] { return report(bob, frames(honestRun(bob), 1.0 / 3, 3000)); }, 422, "since its ticket"},
        {"an achievement no run earned",
         [&] { return call("POST", "/v1/achievements", R"({"achievement":"achievement_tolvane_master"})", bob); }, 403,
         "verified"},
    };
    for (const Case& c : cases) {
        const Reply r = c.cheat();
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.dump();
        EXPECT_NE(r.body.value("error", std::string()).find(c.reason), std::string::npos)
            << c.name << ": " << r.body.dump();
    }
    EXPECT_EQ(entry(bob), std::nullopt);
    EXPECT_EQ(entry(ana), anas.score);
    // A report sent again after a lost answer (the same request id) is answered alike.
    const PlayedTicket again = honestRun(bob);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(report(bob, again.score, again.replay.text(), again.ticket, "cd34").status, 200) << i;
}

// Two verified reports of one player in flight at once, round after round: the
// entry ends at the higher whatever order they land in, and every rank agrees.
TEST_F(Probe, TwoReportsAtOnceNeverLowerTheEntry) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string token = signUp("Twin");
        PlayedTicket low = honestRun(token, 100 + static_cast<std::uint64_t>(round)), high = startRun(token);
        for (std::uint64_t seed = 1; seed < 40 && high.score <= low.score; ++seed) {
            high = play(high, seed * 7 + static_cast<std::uint64_t>(round));
            if (high.score < low.score) std::swap(high, low);
        }
        ASSERT_GT(high.score, low.score);
        // Either may start first.
        const PlayedTicket& first = round % 2 ? low : high;
        const PlayedTicket& second = round % 2 ? high : low;
        auto a = std::async(std::launch::async, [&] { return report(token, first); });
        auto b = std::async(std::launch::async, [&] { return report(token, second); });
        EXPECT_EQ(a.get().status, 200);
        EXPECT_EQ(b.get().status, 200);
        EXPECT_EQ(entry(token), high.score);
        expectRanksAgree(token);
    }
}

// The tutorial's achievement comes from a completed tutorial's recording, played from
// its own ticket; one from another ticket, or a tutorial left unfinished, unlocks nothing.
TEST_F(Probe, ACompletedTutorialUnlocksItsAchievement) {
    const std::string token = signUp("Learner");
    const auto send = [&](const PlayedTicket& t, const std::string& run) {
        return call("POST", "/v1/achievements/tutorial", json{{"ticket", t.ticket}, {"run", run}}.dump(), token);
    };
    const PlayedTicket first = startRun(token), second = startRun(token), third = startRun(token);
    const std::string played = tolvane::run::playTutorial({first.ticket, first.seed}, 3);
    ASSERT_FALSE(played.empty()) << "the autoplayer did not complete the tutorial";
    tv::Replay cut;
    std::string error;
    ASSERT_TRUE(tv::Replay::parse(tolvane::run::playTutorial({third.ticket, third.seed}, 3), cut, error)) << error;
    cut.frames.resize(cut.frames.size() / 2);
    const Reply otherTicket = send(second, played), unfinished = send(third, cut.text());
    EXPECT_EQ(otherTicket.status, 422) << otherTicket.body.dump();
    EXPECT_NE(otherTicket.body.value("error", std::string()).find("seed"), std::string::npos);
    EXPECT_EQ(unfinished.status, 422) << unfinished.body.dump();
    EXPECT_NE(unfinished.body.value("error", std::string()).find("not completed"), std::string::npos);
    EXPECT_TRUE(call("GET", "/v1/achievements", "", token).body["unlocked"].empty());
    const Reply done = send(first, played);
    EXPECT_EQ(done.status, 200) << done.body.dump();
    const json list = call("GET", "/v1/achievements", "", token).body["unlocked"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["achievement"], "achievement_ready_to_start");
    EXPECT_EQ(send(first, played).status, 409) << "a ticket is used once";
}

// A ticket is good for as long as its server says (TOLVANE_TEST_SHORT_URL: a second):
// a run reported after that is refused as expired.
TEST_F(Probe, AnExpiredTicketIsRefused) {
    const char* shortUrl = std::getenv("TOLVANE_TEST_SHORT_URL");
    if (!shortUrl) GTEST_SKIP() << "no server of short tickets given";
    const std::string u = std::string(shortUrl).substr(7);
    httplib::Client c(u.substr(0, u.rfind(':')), std::atoi(u.c_str() + u.rfind(':') + 1));
    const std::string token = signUp("Late");
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    const httplib::Result t = c.Post("/v1/runs", auth, "{}", "application/json");
    ASSERT_TRUE(t && t->status == 201);
    PlayedTicket run;
    run.ticket = json::parse(t->body).value("ticket", std::string());
    run.seed = json::parse(t->body).value("seed", std::uint64_t{0});
    run = play(run, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const Reply r = report(token, run);
    EXPECT_EQ(r.status, 410) << r.body.dump();
    EXPECT_NE(r.body.value("error", std::string()).find("expired"), std::string::npos) << r.body.dump();
    EXPECT_EQ(entry(token), std::nullopt);
}

// Players named in any script are on the board as they typed their names; a name
// that hides characters is refused with its reason, at sign-up and at sign-in.
TEST_F(Probe, NamesOfAnyScriptAreOnTheBoardAsTyped) {
    std::map<std::string, std::string> players;  // player id: name
    for (const char* name : {"Zoë", "Ольга", "李雷"}) {
        const Reply joined = call("POST", "/v1/players", json{{"name", name}}.dump());
        ASSERT_EQ(joined.status, 201) << joined.body.dump();
        EXPECT_EQ(joined.body["name"], name);
        const std::string token = joined.body["token"];
        ASSERT_EQ(report(token, honestRun(token)).status, 200);
        players[joined.body["player"]] = name;
    }
    const std::string token = signUp("Reader");
    const Reply list = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", token);
    ASSERT_EQ(list.status, 200);
    int found = 0;
    for (const json& e : list.body["entries"])
        if (players.count(e["player"])) found += e["name"] == players[e["player"]];
    EXPECT_EQ(found, 3);
    for (const char* path : {"/v1/players", "/v1/session"}) {
        const Reply r = call("POST", path, json{{"name", "Bob\u202eboB"}}.dump(), token);
        EXPECT_EQ(r.status, 400) << path;
        EXPECT_NE(r.body.value("error", std::string()).find("invisible formatting"), std::string::npos)
            << r.body.dump();
    }
}

// A token is the account: a wrong one, a changed one or none is refused, and nothing
// a player sends reaches another's entries.
TEST_F(Probe, OnlyTheOwnTokenCounts) {
    const std::string ana = signUp("Ana"), bob = signUp("Bob");
    const PlayedTicket anas = honestRun(ana);
    ASSERT_EQ(report(ana, anas).status, 200);
    std::string changed = ana;
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    for (const std::string& t : {changed, std::string(64, '0'), std::string("short"), std::string()}) {
        EXPECT_EQ(call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", t).status, 401) << t;
        EXPECT_EQ(call("POST", "/v1/achievements", R"({"achievement":"achievement_tolvane_pro"})", t).status, 401);
    }
    EXPECT_EQ(call("POST", "/v1/saves/Best", R"({"data":"3939","description":"x"})", bob).status, 200);
    const Reply anaSave = call("POST", "/v1/saves/Best/open", "{}", ana);
    EXPECT_EQ(anaSave.body.value("version", -1), 0);
    EXPECT_EQ(entry(bob), std::nullopt);
    EXPECT_EQ(entry(ana), anas.score);
    // The list ranks both, each by their own best; the report's answer gives the
    // entry as it stands after the report's own writes.
    const Reply bobs = report(bob, honestRun(bob, 2));
    ASSERT_EQ(bobs.status, 200);
    EXPECT_EQ(bobs.body["me"], call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", bob).body["me"]);
    EXPECT_TRUE(bobs.body["me"].is_object()) << bobs.body.dump();
    expectRanksAgree(bob);
    expectRanksAgree(ana);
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

// What a verified run earned is unlocked once, by the server; asking for it again
// keeps the first unlock.
TEST_F(Probe, VerifiedRunsUnlockWhatTheyEarn) {
    // A ticket's seed decides most of a run: nearly half of them end before 10 however
    // well they are played. So a strong player plays tickets, the ten a player may hold,
    // of one account after another until a run scores 10: all 40 ending early is about
    // one chance in 10^14.
    std::string token;
    PlayedTicket strong;
    for (int account = 0; account < 4 && strong.score < 10; ++account) {
        token = signUp("Una");
        for (std::uint64_t t = 1; t <= 10 && strong.score < 10; ++t)
            strong = play(startRun(token), static_cast<std::uint64_t>(account) * 10 + t, true);
    }
    ASSERT_GE(strong.score, 10);
    const Reply r = report(token, strong);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const json earned = r.body["earned"];
    EXPECT_NE(std::find(earned.begin(), earned.end(), "achievement_tolvane_beginner"), earned.end()) << earned.dump();
    const std::string id = earned[0];
    const Reply before = call("GET", "/v1/achievements", "", token);
    EXPECT_EQ(call("POST", "/v1/achievements", json{{"achievement", id}}.dump(), token).status, 200);
    EXPECT_EQ(call("GET", "/v1/achievements", "", token).body, before.body);
    ASSERT_EQ(before.body["unlocked"].size(), earned.size());
    EXPECT_EQ(before.body["unlocked"][0]["achievement"], id);
}

// A player holds at most ten unused tickets; a save sent again (its answer lost) is
// written once, and only a new request makes a new version.
TEST_F(Probe, TicketsAreBoundedAndASaveSentAgainIsWrittenOnce) {
    const std::string token = signUp("Tess");
    int issued = 0;
    for (int i = 0; i < 11; ++i) issued += call("POST", "/v1/runs", "{}", token).status == 201;
    EXPECT_EQ(issued, 10);
    EXPECT_EQ(call("POST", "/v1/runs", "{}", token).status, 429);
    const auto save = [&](const char* request) {
        const Reply r = call("POST", "/v1/saves/Best",
                             json{{"data", "3939"}, {"description", "x"}, {"request", request}}.dump(), token);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body.value("version", -1);
    };
    EXPECT_EQ(save("a1"), 1);
    EXPECT_EQ(save("a1"), 1);
    EXPECT_EQ(save("b2"), 2);
    EXPECT_EQ(call("POST", "/v1/saves/Best/open", "{}", token).body.value("version", -1), 2);
}

// Requests over the player's limit are refused with "try later", and only theirs. The
// server counts them in fixed windows (its default, 120 in 10 s): requests sent in less
// than a window's time fall in at most two of them, so wherever the windows' edges lie
// the 241st is refused, and never fewer than 120 are let through. A burst that took a
// window or longer (a machine too busy to send them) proves nothing and is sent again
// by another player.
TEST_F(Probe, RateLimitedPerPlayer) {
    constexpr int kRate = 120;
    constexpr auto kWindow = std::chrono::seconds(10);
    const std::string calm = signUp("Calm");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string busy = signUp("Busy");
        const auto start = std::chrono::steady_clock::now();
        int passed = 0, refused = 0;
        while (refused == 0 && passed <= 2 * kRate) {
            const Reply r = call("GET", "/v1/achievements", "", busy);
            ASSERT_TRUE(r.status == 200 || r.status == 429) << r.status << " " << r.body.dump();
            passed += r.status == 200;
            if (r.status == 429) {
                ++refused;
                EXPECT_NE(r.body.value("error", std::string()).find("too many requests"), std::string::npos)
                    << r.body.dump();
            }
        }
        if (std::chrono::steady_clock::now() - start >= kWindow) continue;
        EXPECT_EQ(refused, 1) << "241 requests within one window's time were all let through";
        EXPECT_GE(passed, kRate);
        EXPECT_EQ(call("GET", "/v1/achievements", "", calm).status, 200);
        return;
    }
    FAIL() << "no burst of requests fitted in a window's time";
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

// The operator's commands (TOLVANE_TEST_ADMIN, on TOLVANE_DATABASE) keep every rank
// in agreement: a banned player's entry is hidden and their token refused, and
// shown again when unbanned; a deleted score is gone; the export is the list.
std::string admin(const std::string& words, int* status = nullptr) {
    const std::string command = std::string(std::getenv("TOLVANE_TEST_ADMIN")) + " --operator probe " + words;
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = p ? ::pclose(p) : -1;
    if (status) *status = rc;
    EXPECT_EQ(rc, 0) << command;
    return out;
}

// Today's and this week's best scores (TOLVANE_TEST_LATER_URLS: processes whose clocks
// are a day and two days after the test's Saturday): a best is on its day's board and
// its week's; on the Sunday the day's board is a new one and the week's keeps it; on
// the Monday both are new, and the board of all time keeps it throughout.
TEST_F(Probe, DayAndWeekBoardsStartAfreshAtTheirBoundaries) {
    const char* later = std::getenv("TOLVANE_TEST_LATER_URLS");
    if (!later) GTEST_SKIP() << "no servers with later clocks given";
    std::istringstream urls(later);
    std::string sunday, monday;
    urls >> sunday >> monday;
    ASSERT_FALSE(monday.empty());
    const std::string token = signUp("Weekly");
    ASSERT_EQ(report(token, honestRun(token, 60)).status, 200);
    const std::optional<std::int64_t> best = entry(token);
    ASSERT_TRUE(best);
    const auto on = [&](const std::string& url, const std::string& period) -> std::optional<std::int64_t> {
        const std::string u = url.substr(7);
        httplib::Client c(u.substr(0, u.rfind(':')), std::atoi(u.c_str() + u.rfind(':') + 1));
        const httplib::Result r = c.Get("/v1/leaderboards/leaderboard_best_score/me?period=" + period,
                                        httplib::Headers{{"Authorization", "Bearer " + token}});
        if (!r || r->status != 200) return std::nullopt;
        const json me = json::parse(r->body)["me"];
        if (!me.is_object()) return std::nullopt;
        return me["score"].get<std::int64_t>();
    };
    const std::string saturday = std::getenv("TOLVANE_TEST_URL");
    struct Case {
        const std::string& url;
        const char* period;
        std::optional<std::int64_t> score;
    };
    const Case cases[] = {
        {saturday, "day", best}, {saturday, "week", best},      {sunday, "day", std::nullopt},
        {sunday, "week", best},  {monday, "day", std::nullopt}, {monday, "week", std::nullopt},
        {monday, "all", best},
    };
    for (const Case& c : cases) EXPECT_EQ(on(c.url, c.period), c.score) << c.url << " " << c.period;
    const Reply bad = call("GET", "/v1/leaderboards/leaderboard_best_score/me?period=month", "", token);
    EXPECT_EQ(bad.status, 400);
}

// Pages of the list join into the list itself, row for row; a start outside it is refused.
TEST_F(Probe, TheListComesInPages) {
    for (int i = 0; i < 3; ++i) {
        const Reply joined = call("POST", "/v1/players", json{{"name", "Page" + std::to_string(i)}}.dump());
        const std::string token = joined.body["token"];
        ASSERT_EQ(report(token, honestRun(token, 40 + static_cast<std::uint64_t>(i))).status, 200);
    }
    const std::string reader = signUp("PageReader");
    const std::string list = "/v1/leaderboards/leaderboard_best_score";
    const json whole = call("GET", list + "?limit=100", "", reader).body["entries"];
    ASSERT_GE(whole.size(), 3u);
    json paged = json::array();
    for (std::size_t start = 1; start <= whole.size(); start += 2) {
        const Reply page = call("GET", list + "?limit=2&start=" + std::to_string(start), "", reader);
        for (const json& e : page.body["entries"]) paged.push_back(e);
    }
    EXPECT_EQ(paged, whole);
    EXPECT_EQ(call("GET", list + "?start=" + std::to_string(whole.size() + 1), "", reader).body["entries"],
              json::array());
    for (const char* bad : {"0", "-1", "x", ""})
        EXPECT_EQ(call("GET", list + "?start=" + bad, "", reader).status, 400) << bad;
}

TEST_F(Probe, OperatorsActionsKeepEveryRankRight) {
    if (!std::getenv("TOLVANE_TEST_ADMIN")) GTEST_SKIP() << "no admin command given";
    std::vector<std::pair<std::string, std::string>> players;  // token, public id
    for (int i = 0; i < 3; ++i) {
        const Reply joined = call("POST", "/v1/players", json{{"name", "Op" + std::to_string(i)}}.dump());
        const std::string token = joined.body["token"];
        ASSERT_EQ(report(token, honestRun(token, 20 + static_cast<std::uint64_t>(i))).status, 200);
        players.push_back({token, joined.body["player"]});
    }
    const auto& [cheat, cheatId] = players[0];
    const auto listed = [&](const std::string& id) {
        const Reply list = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", players[2].first);
        for (const json& e : list.body["entries"])
            if (e["player"] == id) return true;
        return false;
    };
    admin("ban " + cheatId);
    EXPECT_EQ(call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", cheat).status, 403);
    EXPECT_FALSE(listed(cheatId));
    expectRanksAgree(players[1].first);
    expectRanksAgree(players[2].first);
    admin("unban " + cheatId);
    EXPECT_TRUE(listed(cheatId));
    expectRanksAgree(cheat);
    admin("delete-score leaderboard_best_score " + players[1].second);
    EXPECT_EQ(entry(players[1].first), std::nullopt);
    expectRanksAgree(players[2].first);
    // The export says what the list says, row for row.
    const std::string csv = admin("export leaderboard_best_score");
    const Reply list = call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", cheat);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "rank,player,name,score,at");
    for (const json& e : list.body["entries"]) {
        ASSERT_TRUE(std::getline(lines, line));
        const std::string start = std::to_string(e["rank"].get<int>()) + "," + e["player"].get<std::string>() + ",";
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    }
    int status = 0;
    const std::string command = std::string(std::getenv("TOLVANE_TEST_ADMIN")) + " ban pnobody 2>/dev/null";
    status = std::system(command.c_str());
    EXPECT_NE(status, 0) << "a player that does not exist";
}

// Last, as it empties the board the others fill: a reset leaves every player without
// an entry, and the next report starts it again.
TEST_F(Probe, ABoardResetEmptiesItAndRanksStartAgain) {
    if (!std::getenv("TOLVANE_TEST_ADMIN")) GTEST_SKIP() << "no admin command given";
    const std::string token = signUp("After");
    admin("reset-board leaderboard_best_score");
    EXPECT_TRUE(call("GET", "/v1/leaderboards/leaderboard_best_score?limit=100", "", token).body["entries"].empty());
    const PlayedTicket run = honestRun(token);
    ASSERT_EQ(report(token, run).status, 200);
    const Reply me = call("GET", "/v1/leaderboards/leaderboard_best_score/me", "", token);
    EXPECT_EQ(me.body["me"]["rank"], 1);
    expectRanksAgree(token);
}

// The day's challenge (the server's clock set by TOLVANE_TEST_CLOCK): one seed for
// every player, its board taking only runs of that day's challenge; the verified
// recording of a best kept and fetched by any signed-in player, replaying to its
// row's score, cached by its ETag, and refused once its player is banned.
TEST_F(Probe, DailyChallengeRunsAreKeptToBeWatched) {
    const char* clock = std::getenv("TOLVANE_TEST_CLOCK");
    if (!clock || !std::getenv("TOLVANE_TEST_ADMIN")) GTEST_SKIP() << "no server clock or admin command given";
    const auto today = tolvane::DailyChallenge::localAt(std::atoll(clock));
    const std::string tomorrow = tolvane::DailyChallenge::localAt(std::atoll(clock) + 86400).board;
    const Reply ana = call("POST", "/v1/players", json{{"name", "Daily Ana"}}.dump());
    const std::string anaToken = ana.body["token"], anaId = ana.body["player"];
    const std::string bob = signUp("Daily Bob");

    const Reply daily = call("GET", "/v1/daily", "", bob);
    ASSERT_EQ(daily.status, 200) << daily.body.dump();
    EXPECT_EQ(daily.body["board"], today.board);
    EXPECT_EQ(daily.body["seconds_left"], today.secondsLeft);
    EXPECT_FALSE(daily.body.contains("seed")) << "a day's seed comes with its tickets only";
    auto dailyRun = [&today](const std::string& token) {
        const Reply r = call("POST", "/v1/runs", json{{"daily", true}}.dump(), token);
        EXPECT_EQ(r.status, 201) << r.body.dump();
        EXPECT_EQ(r.body["daily"]["board"], today.board) << r.body.dump();
        PlayedTicket run;
        run.ticket = r.body.value("ticket", std::string());
        run.seed = r.body.value("seed", std::uint64_t{0});
        return run;
    };
    PlayedTicket anaRun = dailyRun(anaToken), bobRun = dailyRun(bob);
    EXPECT_EQ(anaRun.seed, bobRun.seed) << "the same day's seed for every player";
    EXPECT_NE(anaRun.seed, tolvane::DailyChallenge::seedOf(today.day) & ((std::uint64_t{1} << 53) - 1))
        << "not the seed anyone can work out from the date";
    EXPECT_NE(startRun(bob).seed, bobRun.seed);

    auto reportTo = [](const std::string& board, const std::string& token, const PlayedTicket& run) {
        json b{{"score", run.score}, {"ticket", run.ticket}, {"run", run.replay.text()}};
        return call("POST", "/v1/leaderboards/" + board + "/scores", b.dump(), token);
    };
    // Another day's board and a plain run's ticket are refused (each burns its ticket,
    // as any refused run does); the day's run counts.
    anaRun = play(anaRun, 3, true);
    EXPECT_EQ(reportTo(tomorrow, anaToken, play(dailyRun(anaToken), 3)).status, 422);
    EXPECT_EQ(reportTo(today.board, anaToken, play(startRun(anaToken), 3)).status, 422);
    const Reply accepted = reportTo(today.board, anaToken, anaRun);
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    const Reply none = call("GET", "/v1/leaderboards/" + tomorrow, "", bob);
    EXPECT_TRUE(none.body["entries"].empty()) << none.body.dump();

    // Bob watches the day's first row: the recording the server verified.
    const std::string byRank = "/v1/leaderboards/" + today.board + "/ranks/1/run";
    const Reply watched = call("GET", byRank, "", bob);
    ASSERT_EQ(watched.status, 200) << watched.body.dump();
    EXPECT_EQ(watched.body["player"], anaId);
    EXPECT_EQ(watched.body["score"], anaRun.score);
    tolvane::run::RunLimits limits;
    limits.seed = anaRun.seed;
    const tolvane::run::RunVerdict v = tolvane::run::replayRun(watched.body["run"].get<std::string>(), limits);
    EXPECT_TRUE(v.ended) << v.why;
    EXPECT_EQ(v.score, watched.body["score"]);
    httplib::Client c(Server::get().host, Server::get().port);
    const httplib::Headers auth{{"Authorization", "Bearer " + bob}};
    const httplib::Result first = c.Get(byRank, auth);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    httplib::Headers again = auth;
    again.emplace("If-None-Match", etag);
    const httplib::Result cached = c.Get(byRank, again);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->status, 304);
    EXPECT_TRUE(cached->body.empty());
    EXPECT_EQ(call("GET", byRank, "", "").status, 401) << "signed-in players only";
    EXPECT_EQ(call("GET", "/v1/leaderboards/" + today.board + "/ranks/2/run", "", bob).status, 404);

    // The day's run counts on today's best scores too, its run kept there as well.
    const Reply todays = call("GET", "/v1/leaderboards/leaderboard_best_score/ranks/1/run?period=day", "", bob);
    EXPECT_EQ(todays.status, 200) << todays.body.dump();

    const std::string byPlayer = "/v1/leaderboards/" + today.board + "/players/" + anaId + "/run";
    EXPECT_EQ(call("GET", byPlayer, "", bob).status, 200);
    admin("ban " + anaId);
    EXPECT_EQ(call("GET", byPlayer, "", bob).status, 403);
    EXPECT_EQ(call("GET", byRank, "", bob).status, 404) << "a banned entry is on no rank";
    admin("unban " + anaId);
}

}  // namespace
