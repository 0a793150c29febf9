// The HTTP services client against a small stand-in server in the test: replies come
// on the game's thread, one per request; writes wait in the outbox through an outage
// and a restart of the program, and go out in order; reads fail at once meanwhile. The
// outbox's file meets damage and trouble as the game's other stores do.
#ifdef TOLVANE_ONLINE
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/world/Input.hpp"
#include "services/HttpGameServices.hpp"
#include "support/FaultyDisk.hpp"
#include "support/FaultyReads.hpp"

namespace tolvane {
namespace {

using json = nlohmann::json;

// Answers sign-up, sign-in, tickets and score reports, and notes the scores it was sent.
class StandIn {
public:
    StandIn() { start(0); }
    ~StandIn() { stop(); }
    void start(int port) {
        http_ = std::make_unique<httplib::Server>();
        http_->Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ++registrations_;
            }
            res.status = 201;
            res.set_content(json{{"player", "p1"}, {"name", "Ana"}, {"token", std::string(64, 'a')}}.dump(),
                            "application/json");
        });
        http_->Post("/v1/session", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            if (signedOut_) {
                res.status = 401;
                res.set_content(R"({"error":"signed out","code":"signed-out"})", "application/json");
                return;
            }
            res.set_content(R"({"player":"p1","name":"Ana"})", "application/json");
        });
        http_->Post("/v1/tokens", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++rotations_;
            res.set_content(json{{"token", std::string(64, 'b')}}.dump(), "application/json");
        });
        http_->Post("/v1/runs", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = 201;
            res.set_content(
                json{{"ticket", "t" + std::to_string(++tickets_)}, {"seed", tickets_}, {"expires_in", 86400}}.dump(),
                "application/json");
        });
        http_->Post("/v1/achievements/tutorial", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            tutorials_.push_back(json::parse(req.body).value("ticket", std::string()));
            res.set_content(R"({"unlocked":"achievement_ready_to_start"})", "application/json");
        });
        http_->Post(R"(/v1/leaderboards/(\w+)/scores)", [this](const httplib::Request& req, httplib::Response& res) {
            const json b = json::parse(req.body);
            std::lock_guard lock(mutex_);
            scores_.push_back(b["score"].get<std::int64_t>());
            runs_.push_back(b.value("run", std::string()));
            named_.push_back(b.value("ticket", std::string()));
            res.set_content(R"({"accepted":true})", "application/json");
        });
        // What the player's own entry and an opened save answer: set by a test.
        http_->Get(R"(/v1/leaderboards/(\w+)/me)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(me_, "application/json");
        });
        // A board's list and the rows around the player, named by the period asked for.
        http_->Get(R"(/v1/leaderboards/(\w+)(/around)?)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
            std::lock_guard lock(mutex_);
            asked_.push_back(std::string(req.matches[2]) + " " + period);
            json entries = json::array();
            const bool around = req.matches[2].length() > 0;
            for (int rank = around ? 29 : 1; rank <= (around ? 31 : 2); ++rank)
                entries.push_back({{"rank", rank},
                                   {"player", rank == 30 ? "p1" : "o" + std::to_string(rank)},
                                   {"name", rank == 30 ? "Ana" : period + std::to_string(rank)},
                                   {"score", 100 - rank}});
            res.set_content(json{{"entries", entries}, {"me", {{"rank", 30}, {"score", 70}}}}.dump(),
                            "application/json");
        });
        http_->Post(R"(/v1/saves/(\w+)/open)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(opened_, "application/json");
        });
        port_ = port ? (http_->bind_to_port("127.0.0.1", port) ? port : -1) : http_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { http_->listen_after_bind(); });
    }
    void stop() {
        if (!http_) return;
        http_->stop();
        thread_.join();
        http_.reset();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    std::vector<std::int64_t> scores() {
        std::lock_guard lock(mutex_);
        return scores_;
    }
    std::vector<std::string> runs() {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    int registrations() {
        std::lock_guard lock(mutex_);
        return registrations_;
    }
    int rotations() {
        std::lock_guard lock(mutex_);
        return rotations_;
    }
    void signOutEverywhere() {
        std::lock_guard lock(mutex_);
        signedOut_ = true;
    }
    void answer(std::string me, std::string opened) {
        std::lock_guard lock(mutex_);
        me_ = std::move(me);
        opened_ = std::move(opened);
    }
    std::vector<std::string> tutorials() {
        std::lock_guard lock(mutex_);
        return tutorials_;
    }
    std::vector<std::string> boardsAsked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::vector<std::string> ticketsNamed() {
        std::lock_guard lock(mutex_);
        return named_;
    }

private:
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::int64_t> scores_;
    std::vector<std::string> runs_, named_, tutorials_, asked_;
    int registrations_ = 0, rotations_ = 0, tickets_ = 0;
    bool signedOut_ = false;
    std::string me_ = R"({"me":null})", opened_ = R"({"version":0})";
};

class HttpServices : public testing::Test {
protected:
    HttpServices() {
        dir_ = std::filesystem::temp_directory_path() / ("tolvane-http-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    ~HttpServices() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<HttpGameServices> client(const std::string& url) {
        HttpGameServices::Options o;
        o.url = url;
        o.dataDir = dir_.string();
        o.playerName = "Ana";
        o.leaderboards = {"leaderboard_best_score"};
        // A run started from a ticket names it; one started with none left does not.
        o.runOf = [](std::int64_t score) {
            return "run of " + std::to_string(score) + (score < 0 ? "" : "\nnote ticket t" + std::to_string(score)) +
                   "\n";
        };
        o.tutorialRun = [] { return std::string("tutorial\nnote ticket t9\n"); };
        o.tell = [this](const std::string& message) { told_ += message + "\n"; };
        auto c = std::make_unique<HttpGameServices>(std::move(o));
        c->initialize();
        c->activate();
        return c;
    }
    // Signs in, then with the server down reports each score: they wait in the outbox.
    void leaveWaiting(std::initializer_list<std::int64_t> scores) {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        server.stop();
        for (const std::int64_t s : scores) c->reportScore(s, "leaderboard_best_score", {});
        EXPECT_FALSE(c->drain(0.5, true));
        server.start(server.port());
    }
    std::filesystem::path outbox() const { return dir_ / "services-outbox.db"; }
    std::filesystem::path dir_;
    std::string told_;  // everything the client told the player
    StandIn server;
};

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(HttpServices, RepliesComeOnePerRequestOnTheGamesThread) {
    auto c = client(server.url());
    int signIns = 0, reports = 0;
    const std::thread::id game = std::this_thread::get_id();
    bool otherThread = false;
    c->signIn([&](bool ok) {
        signIns += ok;
        otherThread = otherThread || std::this_thread::get_id() != game;
    });
    ASSERT_TRUE(c->drain(10));
    ASSERT_EQ(signIns, 1);
    EXPECT_TRUE(c->isSignedIn());
    for (int s : {3, 7, 5})
        c->reportScore(s, "leaderboard_best_score", [&](bool ok) {
            reports += ok;
            otherThread = otherThread || std::this_thread::get_id() != game;
        });
    EXPECT_EQ(reports, 0);  // nothing before a pump
    ASSERT_TRUE(c->drain(10));
    EXPECT_EQ(reports, 3);
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(server.scores(), (std::vector<std::int64_t>{3, 7, 5}));
    ASSERT_EQ(server.runs().size(), 3u);
    EXPECT_EQ(server.runs()[1], "run of 7\nnote ticket t7\n");
    EXPECT_EQ(server.ticketsNamed()[1], "t7");
    // The account is its user's alone.
    EXPECT_EQ(std::filesystem::status(dir_ / "services-account").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The leaderboard screen from the server's list and its rows around the player,
// of the period its tabs choose.
TEST_F(HttpServices, TheLeaderboardScreenShowsThePeriodsListAndNeighbourhood) {
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    c->showLeaderboards();
    ASSERT_TRUE(c->drain(10));
    const ServicesOverlay& screen = c->shownOverlay();
    const std::vector<std::string> all{
        "Best Score",     "", "1.  all1   99", "2.  all2   98", "...", "29.  all29   71", "30.  Ana (you)   70",
        "31.  all31   69"};
    EXPECT_EQ(screen.lines(), all);

    tv::Input tap;
    tap.fingerDown(0, screen.tabAt(BoardPeriod::Period::Week, 1080, 1920));
    tap.beginFrame();
    c->handleOverlayInput(tap);
    ASSERT_TRUE(c->drain(10));
    ASSERT_TRUE(c->overlayOpen());
    EXPECT_EQ(screen.lines()[2], "1.  week1   99");
    EXPECT_EQ(screen.lines()[5], "29.  week29   71");
    EXPECT_EQ(server.boardsAsked(), (std::vector<std::string>{" all", "/around all", " week", "/around week"}));
}

// Tickets for runs to come are kept beside the account, for its user alone, and last
// through a launch without the server; each is taken once, and a run started with none
// left keeps its best on the device only: its report is not sent, and the player is told.
TEST_F(HttpServices, RunsStartFromKeptTicketsOnlineOrNot) {
    {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        EXPECT_EQ(c->ticketsKept(), HttpGameServices::kTicketPool);
    }
    EXPECT_EQ(std::filesystem::status(dir_ / "services-tickets").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    server.stop();
    std::vector<std::string> taken;
    {
        auto c = client(server.url());
        EXPECT_TRUE(c->needsRunTickets());
        while (const auto t = c->takeRunTicket()) taken.push_back(t->id);
        EXPECT_EQ(taken.size(), HttpGameServices::kTicketPool);
        EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), taken.size());
        EXPECT_EQ(std::filesystem::file_size(dir_ / "services-tickets"), 0u);
        c->signIn({});
        c->drain(0.5, true);
    }
    server.start(server.port());
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    bool sent = true;
    c->reportScore(-1, "leaderboard_best_score", [&](bool ok) { sent = ok; });
    ASSERT_TRUE(c->drain(10));
    EXPECT_FALSE(sent);
    EXPECT_TRUE(server.scores().empty());
    EXPECT_NE(told_.find("not sent to the leaderboard"), std::string::npos) << told_;
    // Signed in again, the pool is full again with tickets not handed out before.
    EXPECT_EQ(c->ticketsKept(), HttpGameServices::kTicketPool);
    const auto next = c->takeRunTicket();
    ASSERT_TRUE(next);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), next->id), 0);
}

// The game asks for achievements every frame a rule holds: the client sends none of
// them but the tutorial's, whose recording it sends once, with its ticket.
TEST_F(HttpServices, OnlyTheTutorialsRecordingIsSentForAnAchievement) {
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    int answered = 0;
    for (int frame = 0; frame < 3; ++frame)
        for (const char* id : {"achievement_ready_to_start", "achievement_tolvane_pro"})
            c->unlockAchievement(id, [&](bool) { ++answered; });
    ASSERT_TRUE(c->drain(10));
    EXPECT_EQ(answered, 6);
    EXPECT_EQ(server.tutorials(), std::vector<std::string>{"t9"});
}

TEST_F(HttpServices, WritesWaitThroughAnOutageAndARestartAndGoInOrder) {
    {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        server.stop();
        int answers = 0;
        c->reportScore(10, "leaderboard_best_score", [&](bool) { ++answers; });
        c->reportScore(12, "leaderboard_best_score", [&](bool) { ++answers; });
        bool readOk = true, readAnswered = false;
        c->loadPlayerScore("leaderboard_best_score", [&](bool ok, std::optional<std::int64_t>) {
            readOk = ok;
            readAnswered = true;
        });
        // The read is answered (unsuccessfully) while the writes still wait.
        for (int i = 0; i < 5000 && !readAnswered; ++i) {
            c->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(readAnswered);
        EXPECT_FALSE(readOk);
        EXPECT_EQ(answers, 0);
        EXPECT_EQ(c->waitingInOutbox(), 2u);
    }  // the program ends with both writes unanswered
    server.start(server.port());
    auto again = client(server.url());
    EXPECT_TRUE(again->drain(20));
    EXPECT_EQ(server.scores(), (std::vector<std::int64_t>{10, 12}));
    EXPECT_EQ(again->waitingInOutbox(), 0u);
}

// Writes kept for one server wait for it: a launch against another sends them nowhere.
TEST_F(HttpServices, KeptWritesWaitForTheirOwnServer) {
    {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        server.stop();
        c->reportScore(10, "leaderboard_best_score", {});
        EXPECT_FALSE(c->drain(0.5, true));
        EXPECT_EQ(c->waitingInOutbox(), 1u);
    }
    StandIn other;
    {
        auto c = client(other.url());
        EXPECT_EQ(c->waitingInOutbox(), 0u);
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
    }
    EXPECT_TRUE(other.scores().empty());
    server.start(server.port());
    auto back = client(server.url());
    EXPECT_TRUE(back->drain(20));
    EXPECT_EQ(server.scores(), (std::vector<std::int64_t>{10}));
}

// A data folder played against another server (a link in the browser may name any)
// keeps the account it had: back on the first server, the player signs in as before.
TEST_F(HttpServices, AnotherServerLeavesTheAccountOfTheFirst) {
    StandIn other;
    for (StandIn* s : {&server, &other, &server}) {
        auto c = client(s->url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        EXPECT_TRUE(c->isSignedIn());
    }
    EXPECT_EQ(server.registrations(), 1);
    EXPECT_EQ(other.registrations(), 1);
    std::ifstream account(dir_ / "services-account");
    std::string first, second;
    std::getline(account, first);
    std::getline(account, second);
    EXPECT_EQ(first.substr(0, first.find(' ')), server.url());
    EXPECT_EQ(second.substr(0, second.find(' ')), other.url());
}

// A token kept without the time it was had (an earlier build's) or long ago is
// exchanged at sign-in, the new one kept; a device signed out everywhere forgets the
// account and registers no new player behind the player's back.
TEST_F(HttpServices, AnOldTokenIsRotatedAndASignedOutDeviceMakesNoNewPlayer) {
    {
        std::ofstream account(dir_ / "services-account");
        account << server.url() << " " << std::string(64, 'a') << " p1\n";
    }
    for (int launch = 0; launch < 2; ++launch) {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
        EXPECT_TRUE(c->isSignedIn());
    }
    EXPECT_EQ(server.rotations(), 1);  // the second launch's token is new
    EXPECT_NE(readAll(dir_ / "services-account").find(std::string(64, 'b')), std::string::npos);

    server.signOutEverywhere();
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    EXPECT_FALSE(c->isSignedIn());
    EXPECT_EQ(server.registrations(), 0);
    EXPECT_EQ(readAll(dir_ / "services-account"), "");
    EXPECT_NE(told_.find("signed out of the game services everywhere"), std::string::npos) << told_;
}

// The outbox and the account's new copy are the data folder's own files: a link in
// their place is neither followed nor made into a file elsewhere.
TEST_F(HttpServices, TheOutboxAndTheAccountAreNotWrittenThroughLinks) {
    const std::filesystem::path elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink("elsewhere/made.db", dir_ / "services-outbox.db");
    std::filesystem::create_symlink("elsewhere/account", dir_ / "services-account.new");
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    // Refused, said so, and the game's writes still go out, held in memory.
    EXPECT_NE(told_.find("is a symbolic link"), std::string::npos) << told_;
    c->reportScore(7, "leaderboard_best_score", {});
    EXPECT_TRUE(c->drain(10));
    EXPECT_EQ(server.scores(), (std::vector<std::int64_t>{7}));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "services-outbox.db"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "services-account.new"));
}

// A damaged outbox is kept aside as it was, byte for byte, and a fresh one takes the
// writes that wait from then on.
TEST_F(HttpServices, ADamagedOutboxIsKeptAsItWasAndAFreshOneStarted) {
    const std::function<std::string()> damaged[] = {
        [] { return std::string(5000, 'x'); },  // not a database
        [this] {                                // its table's page overwritten
            leaveWaiting({3});
            std::string bytes = readAll(outbox());
            EXPECT_GE(bytes.size(), 3u * 4096);
            bytes.replace(4096, 4096, std::string(4096, '\x5a'));
            return bytes;
        },
        [this] {  // another program's database, in the journal mode that WAL would change
            sqlite3* db = nullptr;
            sqlite3_open(outbox().c_str(), &db);
            sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 9)",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return readAll(outbox());
        },
    };
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(i);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        told_.clear();
        const std::vector<std::int64_t> before = server.scores();
        const std::string bytes = damaged[i]();
        {
            std::ofstream out(outbox(), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        std::filesystem::remove(dir_ / "services-outbox.db-wal");
        std::filesystem::remove(dir_ / "services-outbox.db-shm");
        leaveWaiting({20 + static_cast<std::int64_t>(i)});
        EXPECT_NE(told_.find("was damaged"), std::string::npos) << told_;
        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().rfind("services-outbox.db.damaged-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readAll(aside[0]) == bytes);
        // The fresh outbox kept the write made after it.
        auto again = client(server.url());
        EXPECT_TRUE(again->drain(20));
        std::vector<std::int64_t> sent = server.scores();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(sent, (std::vector<std::int64_t>{20 + static_cast<std::int64_t>(i)}));
    }
}

// Trouble leaves the outbox's file exactly as it is and says why; writes are held and
// still sent, and reach the file once it takes them: nothing is sent twice or lost.
TEST_F(HttpServices, AnOutboxInTroubleIsLeftAloneAndItsWritesHeld) {
    using testing_support::FaultyDisk;
    const std::pair<FaultyDisk::Fault, const char*> cases[] = {
        {FaultyDisk::Fault::Full, "the disk is full"},
        {FaultyDisk::Fault::ReadOnly, "read-only"},
    };
    for (const auto& [fault, cause] : cases) {
        SCOPED_TRACE(cause);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        told_.clear();
        const std::size_t before = server.scores().size();
        leaveWaiting({10});
        const std::string bytes = readAll(outbox());
        {
            FaultyDisk disk;
            disk.set(fault);

            auto c = client(server.url());
            c->signIn({});
            ASSERT_TRUE(c->drain(10));  // the waiting 10 went out, its row still in the file
            EXPECT_NE(told_.find(cause), std::string::npos) << told_;
            EXPECT_NE(told_.find("SQLite: "), std::string::npos) << told_;
            server.stop();
            c->reportScore(12, "leaderboard_best_score", {});
            EXPECT_FALSE(c->drain(0.5, true));
            EXPECT_EQ(c->waitingInOutbox(), 1u);
            EXPECT_TRUE(readAll(outbox()) == bytes);
            disk.set(FaultyDisk::Fault::None);
            // Tried again within a second or so; the write goes to the file's log.
            for (int i = 0; i < 500 && told_.find("is being saved again") == std::string::npos; ++i) {
                c->pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_NE(told_.find("is being saved again"), std::string::npos) << told_;
        }
        server.start(server.port());
        auto again = client(server.url());
        EXPECT_TRUE(again->drain(20));
        const std::vector<std::int64_t> all = server.scores();
        EXPECT_EQ(std::vector<std::int64_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::int64_t>{10, 12}));
    }
}

// An outbox written before writes named their server still loads, and goes out.
TEST_F(HttpServices, AnOutboxFromBeforeServersWereNamedStillGoesOut) {
    {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
    }
    std::filesystem::remove(outbox());
    sqlite3* db = nullptr;
    sqlite3_open(outbox().c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, method TEXT "
                 "NOT NULL, path TEXT NOT NULL, body TEXT NOT NULL); INSERT INTO outbox (method, path, body) VALUES "
                 "('POST', '/v1/leaderboards/leaderboard_best_score/scores', '{\"score\":31,\"request\":\"r1\"}')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto c = client(server.url());
    EXPECT_TRUE(c->drain(20));
    EXPECT_EQ(server.scores(), (std::vector<std::int64_t>{31}));
    EXPECT_TRUE(told_.empty()) << told_;
}

// An account file that is there but cannot be read is trouble: no new player is
// registered over it, the file stays as it was, and the sign-in after the trouble
// signs in as before.
TEST_F(HttpServices, AnAccountThatCannotBeReadIsNeverReplaced) {
    const std::filesystem::path account = dir_ / "services-account";
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>()> trouble;
        const char* says;
    } cases[] = {
        {"a read the disk fails",
         [] { return std::make_shared<testing_support::FaultyReads>("/services-account", 100, EIO); },
         "Input/output error"},
        {"a FIFO in its place",
         [&] {
             std::filesystem::rename(account, dir_ / "kept");
             ::mkfifo(account.c_str(), 0600);
             return std::shared_ptr<void>(nullptr, [&](void*) {
                 std::filesystem::remove(account);
                 std::filesystem::rename(dir_ / "kept", account);
             });
         },
         "is a FIFO"},
    };
    {
        auto c = client(server.url());
        c->signIn({});
        ASSERT_TRUE(c->drain(10));
    }
    ASSERT_EQ(server.registrations(), 1);
    const std::string before = readAll(account);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        told_.clear();
        {
            std::shared_ptr<void> held = k.trouble();
            auto c = client(server.url());
            int signedIn = -1;
            c->signIn([&](bool ok) { signedIn = ok; });
            EXPECT_TRUE(c->drain(10));
            EXPECT_EQ(signedIn, 0);
            EXPECT_EQ(server.registrations(), 1) << "no new player over an account it could not read";
            EXPECT_NE(told_.find("could not be read"), std::string::npos) << told_;
            EXPECT_NE(told_.find(k.says), std::string::npos) << told_;
            held.reset();
            // Once the file reads, the same client signs in as the account's player.
            c->signIn([&](bool ok) { signedIn = ok; });
            EXPECT_TRUE(c->drain(10));
            EXPECT_EQ(signedIn, 1);
            EXPECT_EQ(c->playerId(), "p1");
        }
        EXPECT_EQ(server.registrations(), 1);
        EXPECT_EQ(readAll(account), before);
    }
}

// Every number of a reply is checked before it is used: one out of range (or not whole)
// makes the reply a bad one, as a missing field would.
TEST_F(HttpServices, ANumberOutOfRangeInAReplyMakesItABadReply) {
    struct Case {
        const char* me;
        const char* opened;
        bool good;
    } cases[] = {
        {R"({"me":{"score":46,"rank":1}})", R"({"version":3})", true},
        {R"({"me":{"score":1e300}})", R"({"version":1e300})", false},
        {R"({"me":{"score":-1}})", R"({"version":-1})", false},
        {R"({"me":{"score":18446744073709551615}})", R"({"version":18446744073709551615})", false},
        {R"({"me":{"score":4.5}})", R"({"version":0.5})", false},
        {R"({"me":{"score":"46"}})", R"({"version":"3"})", false},
    };
    auto c = client(server.url());
    c->signIn({});
    ASSERT_TRUE(c->drain(10));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.me);
        server.answer(k.me, k.opened);
        int scoreOk = -1, openOk = -1;
        std::optional<std::int64_t> score;
        c->loadPlayerScore("leaderboard_best_score", [&](bool ok, std::optional<std::int64_t> s) {
            scoreOk = ok;
            score = s;
        });
        c->openSave("Best", tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
                    tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
                    [&](tv::GameServicesClient::Status s, tv::GameServicesClient::SaveHandle) {
                        openOk = s == tv::GameServicesClient::Status::Success;
                    });
        ASSERT_TRUE(c->drain(10));
        EXPECT_EQ(scoreOk, k.good);
        EXPECT_EQ(openOk, k.good);
        if (k.good) {
            EXPECT_EQ(score, 46);
        }
    }
}

}  // namespace
}  // namespace tolvane
#endif
