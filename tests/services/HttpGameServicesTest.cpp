// The HTTP services client against a small stand-in server in the test: replies come
// on the game's thread, one per request; writes wait in the outbox through an outage
// and a restart of the program, and go out in order; reads fail at once meanwhile.
#ifdef TOLVANE_ONLINE
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "services/HttpGameServices.hpp"

namespace tolvane {
namespace {

using json = nlohmann::json;

// Answers sign-up, sign-in and score reports, and notes the scores it was sent.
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
        http_->Post("/v1/session", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"player":"p1","name":"Ana"})", "application/json");
        });
        http_->Post(R"(/v1/leaderboards/(\w+)/scores)", [this](const httplib::Request& req, httplib::Response& res) {
            const json b = json::parse(req.body);
            std::lock_guard lock(mutex_);
            scores_.push_back(b["score"].get<std::int64_t>());
            runs_.push_back(b.value("run", std::string()));
            res.set_content(R"({"accepted":true})", "application/json");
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

private:
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::int64_t> scores_;
    std::vector<std::string> runs_;
    int registrations_ = 0;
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
        o.runOf = [](std::int64_t score) { return "run of " + std::to_string(score); };
        auto c = std::make_unique<HttpGameServices>(std::move(o));
        c->initialize();
        c->activate();
        return c;
    }
    std::filesystem::path dir_;
    StandIn server;
};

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
    EXPECT_EQ(server.runs()[1], "run of 7");
    // The account is its user's alone.
    EXPECT_EQ(std::filesystem::status(dir_ / "services-account").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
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
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "services-outbox.db"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "services-account.new"));
}

}  // namespace
}  // namespace tolvane
#endif
