// The accept and keep-alive loop, on loopback, with a route or two and raw sockets as
// clients: kept connections, pipelined requests, idle and silent clients, and a stop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.hpp"

namespace {

using tolvane::server::HttpServer;

struct Running {
    explicit Running(HttpServer::Limits limits) : http(limits) {
        http.Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("slow", "text/plain");
        });
        port = http.bind_to_any_port("127.0.0.1");
        loop = std::thread([this] { served = http.serve(); });
    }
    ~Running() { finish(); }
    void finish() {
        http.stop();
        if (loop.joinable()) loop.join();
    }
    HttpServer http;
    int port = -1;
    bool served = false;
    std::thread loop;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

void sendAll(int fd, const std::string& s) {
    ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// Reads until `answers` whole answers with the body `body` have come, the server closed
// the connection (then *closed is set) or it stayed quiet for `ms`.
std::string readAnswers(int fd, int answers, int ms, bool* closed = nullptr, const std::string& body = "hi") {
    std::string got;
    char buf[4096];
    while (occurrences(got, "\r\n\r\n" + body) < answers) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool closedWithin(int fd, int ms) {
    bool closed = false;
    readAnswers(fd, 1 << 20, ms, &closed);
    return closed;
}

const std::string kHi = "GET /hi HTTP/1.1\r\nHost: t\r\n\r\n";

HttpServer::Limits small() {
    HttpServer::Limits limits;
    limits.threads = 2;
    limits.readTimeoutSeconds = 1;
    limits.idleTimeoutSeconds = 1;
    limits.requestsPerConnection = 50;
    return limits;
}

TEST(HttpServer, KeptConnectionAnswersEveryRequestUpToItsBound) {
    Running s(small());
    ASSERT_GT(s.port, 0);
    const int fd = connectTo(s.port);
    // Three requests in one write: the later two arrive with the first, so nothing more
    // will wake the loop for them.
    sendAll(fd, kHi + kHi + kHi);
    EXPECT_EQ(occurrences(readAnswers(fd, 3, 2000), "200 OK"), 3);
    // One at a time, to the bound; the last answer says the connection closes.
    std::string last;
    for (int i = 3; i < 50; ++i) {
        sendAll(fd, kHi);
        last = readAnswers(fd, 1, 2000);
        ASSERT_EQ(occurrences(last, "200 OK"), 1) << "request " << i;
    }
    EXPECT_NE(last.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(closedWithin(fd, 2000));
    ::close(fd);
}

// Two threads, and many more clients that connect and say nothing or stop mid-request:
// idle ones hold no thread, a silent one holds its thread only until the read timeout,
// and each is closed in its time.
TEST(HttpServer, IdleAndSilentClientsDoNotShutOthersOut) {
    Running s(small());
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(connectTo(s.port));
    const int halfway = connectTo(s.port);
    sendAll(halfway, "GET /hi HTTP/1.1\r\nHo");
    const int fd = connectTo(s.port);
    sendAll(fd, kHi);
    EXPECT_EQ(occurrences(readAnswers(fd, 1, 3000), "200 OK"), 1);
    EXPECT_TRUE(closedWithin(halfway, 3000));
    for (int i : idle) EXPECT_TRUE(closedWithin(i, 3000));
    // After an answer, a kept connection left idle is closed too.
    EXPECT_TRUE(closedWithin(fd, 3000));
    for (int i : idle) ::close(i);
    ::close(halfway);
    ::close(fd);
    EXPECT_EQ(s.http.openConnections(), 0u);
}

TEST(HttpServer, StopLetsAnAnswerUnderWayFinish) {
    Running s(small());
    const int fd = connectTo(s.port);
    sendAll(fd, "GET /slow HTTP/1.1\r\nHost: t\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.finish();
    EXPECT_TRUE(s.served);
    bool closed = false;
    EXPECT_EQ(occurrences(readAnswers(fd, 1, 2000, &closed, "slow"), "200 OK"), 1);
    EXPECT_TRUE(closed || closedWithin(fd, 2000));
    ::close(fd);
}

}  // namespace
