#pragma once
#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tolvane::server {

// The HTTP library's routing and request handling, served from a loop of our own that
// accepts connections and waits for a kept connection's next request. The library waits
// for it on that connection's thread, waking every 10 ms while the connection is idle,
// and a process behind nginx keeps its upstream connections open and idle most of the
// time. Here the idle connections wait together in one epoll set that every request
// thread waits on, and a connection holds a thread only while a request on it is read
// and answered, so idle connections cost nothing and can never hold every thread.
class HttpServer : public httplib::Server {
public:
    struct Limits {
        std::size_t threads = 64;    // requests answered at once
        int readTimeoutSeconds = 5;  // a client silent this long mid-request is cut off
        int writeTimeoutSeconds = 5;
        int idleTimeoutSeconds = 5;  // a kept connection with no new request is closed
        std::size_t requestsPerConnection = 1000;
    };

    explicit HttpServer(const Limits& limits);
    ~HttpServer() override;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves the socket that bind_to_port or bind_to_any_port bound, until stop().
    // False when the loop could not be set up.
    bool serve();
    // Safe from a signal handler and from any thread; requests being answered finish.
    void stop();

    // Connections open now, idle or busy (for tests).
    std::size_t openConnections();

private:
    class Connection;
    void work();
    void watch(int fd, void* what, int op);
    Connection* acceptOne();
    void rest(Connection& c);
    void answer(Connection& c);
    void closeIdle();
    void close(Connection& c);

    Limits limits_;
    int epoll_;
    int wake_;  // written by stop() to wake the loop
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> swept_{0};  // the second idle connections were last closed in
    std::mutex mutex_;                    // guards connections_, changed as connections open and close
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace tolvane::server
