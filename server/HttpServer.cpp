#include "HttpServer.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::server {

namespace {

using Clock = std::chrono::steady_clock;

// What wakes a thread besides a connection, told apart by address.
char listenerTag, wakeTag;

// Numeric host and port of a socket's address, as the library reports them.
void nameOf(const sockaddr_storage& addr, socklen_t len, std::string& host, int& port) {
    char name[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, name, sizeof name, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    host = name;
    port = std::atoi(service);
}

}  // namespace

// One client's connection: a stream the library reads requests from and writes answers
// to, with a buffer kept between requests, so bytes of a next request read with the
// last one are not lost.
class HttpServer::Connection final : public httplib::Stream {
public:
    Connection(int fd, const Limits& limits)
        : fd_(fd), readMs_(limits.readTimeoutSeconds * 1000), writeMs_(limits.writeTimeoutSeconds * 1000) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            nameOf(addr, len, remoteHost_, remotePort_);
        len = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) nameOf(addr, len, localHost_, localPort_);
    }
    ~Connection() override { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool buffered() const { return start_ < end_; }

    // Whether bytes (or the client's close) have come, without waiting for them.
    bool arrived() {
        if (buffered()) return true;
        const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        start_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;  // at 0 the next read finds the close
    }

    bool is_readable() const override { return buffered() || wait(POLLIN, readMs_); }
    bool is_writable() const override { return wait(POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        // What was written goes out before waiting for the client, which may wait for it
        // (an interim "100 Continue").
        if (!out_.empty() && !flush()) return -1;
        if (!buffered()) {
            // A long read goes straight to the caller; a short one fills the buffer.
            if (size >= buffer_.size()) return receive(ptr, size);
            const ssize_t n = receive(buffer_.data(), buffer_.size());
            if (n <= 0) return n;
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t k = std::min(size, end_ - start_);
        std::memcpy(ptr, buffer_.data() + start_, k);
        start_ += k;
        return static_cast<ssize_t>(k);
    }

    // An answer's pieces (its headers, its body) are gathered and sent together when it
    // is complete: one segment on the wire, and one wake-up of the client, not two.
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        if (out_.size() >= kGather && !flush()) return -1;
        return static_cast<ssize_t>(size);
    }

    bool flush() {
        std::size_t sent = 0;
        while (sent < out_.size()) {
            const ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n >= 0) {
                sent += static_cast<std::size_t>(n);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!wait(POLLOUT, writeMs_)) break;
            } else if (errno != EINTR) {
                break;
            }
        }
        const bool whole = sent == out_.size();
        out_.clear();
        return whole;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = remoteHost_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localHost_;
        port = localPort_;
    }
    socket_t socket() const override { return fd_; }

    // Read by the sweep of idle connections; written by the thread answering.
    std::atomic<bool> busy{false};
    std::atomic<Clock::rep> idleSince{Clock::now().time_since_epoch().count()};
    std::size_t served = 0;
    bool watched = false;  // in the epoll set

private:
    // The socket does not block: a read that finds nothing waits up to the timeout.
    ssize_t receive(char* ptr, std::size_t size) const {
        for (;;) {
            const ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (!wait(POLLIN, readMs_)) return -1;
        }
    }

    bool wait(short events, int ms) const {
        pollfd p{fd_, events, 0};
        for (;;) {
            const int n = ::poll(&p, 1, ms);
            if (n >= 0) return n > 0;
            if (errno != EINTR) return false;
        }
    }

    static constexpr std::size_t kGather = 64 * 1024;
    int fd_;
    int readMs_, writeMs_;
    std::string out_;
    std::array<char, 16384> buffer_;
    std::size_t start_ = 0, end_ = 0;
    std::string remoteHost_, localHost_;
    int remotePort_ = 0, localPort_ = 0;
};

HttpServer::HttpServer(const Limits& limits)
    : limits_(limits), epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The library writes these into each answer's Keep-Alive header.
    set_keep_alive_timeout(limits.idleTimeoutSeconds);
    set_keep_alive_max_count(limits.requestsPerConnection);
}

HttpServer::~HttpServer() {
    connections_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

void HttpServer::stop() {
    stopping_.store(true);
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
}

std::size_t HttpServer::openConnections() {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

bool HttpServer::serve() {
    const int listener = svr_sock_;
    if (listener < 0) return false;
    // The library listens with a queue of 5 new connections; a burst of players signing
    // in at once would overflow it and see their connections reset.
    ::listen(listener, SOMAXCONN);
    if (epoll_ < 0 || wake_ < 0 || ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "tolvane-server: cannot wait for connections (%s)\n", std::strerror(errno));
        return false;
    }
    watch(listener, &listenerTag, EPOLL_CTL_ADD);
    epoll_event e{};
    e.events = EPOLLIN;  // stays readable once written: every thread sees the stop
    e.data.ptr = &wakeTag;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < limits_.threads; ++i) threads.emplace_back([this] { work(); });
    for (std::thread& t : threads) t.join();  // the answers under way finish first
    ::close(listener);
    svr_sock_ = INVALID_SOCKET;
    std::lock_guard lock(mutex_);
    connections_.clear();
    return true;
}

// Every thread waits on the one epoll set and answers what wakes it itself, so a
// request is never handed from one thread to another.
void HttpServer::work() {
    epoll_event e{};
    while (!stopping_.load()) {
        const int n = ::epoll_wait(epoll_, &e, 1, 1000);
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "tolvane-server: waiting for connections failed (%s)\n", std::strerror(errno));
            stop();
        }
        if (n == 1 && e.data.ptr == &listenerTag) {
            Connection* c = acceptOne();
            watch(svr_sock_, &listenerTag, EPOLL_CTL_MOD);  // the next may be accepted meanwhile
            // A new client has mostly sent its request by now: answered at once, it costs
            // no second wake-up.
            if (c && c->arrived())
                answer(*c);
            else if (c)
                rest(*c);
        } else if (n == 1 && e.data.ptr != &wakeTag) {
            // The connection stays ours until watched again: no other thread can wake for
            // it, and only its own thread closes it.
            Connection& c = *static_cast<Connection*>(e.data.ptr);
            c.busy = true;
            answer(c);
        }
        closeIdle();
    }
}

// Each socket wakes one thread once, until it is watched again.
void HttpServer::watch(int fd, void* what, int op) {
    epoll_event e{};
    e.events = EPOLLIN | EPOLLONESHOT;
    e.data.ptr = what;
    ::epoll_ctl(epoll_, op, fd, &e);
}

HttpServer::Connection* HttpServer::acceptOne() {
    int fd = -1;
    do fd = ::accept4(svr_sock_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            // The next connections wait in the listen queue until one closes.
            std::fprintf(stderr, "tolvane-server: out of file descriptors; raise the limit (ulimit -n)\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;  // another thread took it, or it went
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>(fd, limits_);
    Connection* made = c.get();
    made->busy = true;
    std::lock_guard lock(mutex_);
    connections_.emplace(fd, std::move(c));
    return made;
}

void HttpServer::answer(Connection& c) {
    static const std::function<void(httplib::Request&)> nothing;
    do {
        const bool last = ++c.served >= limits_.requestsPerConnection || stopping_.load();
        bool closedByClient = false;
        if (!process_request(c, last, closedByClient, nothing) || !c.flush() || closedByClient || last) {
            close(c);
            return;
        }
        // A next request already read with this one is answered now: the socket may
        // hold nothing more to wake the loop.
    } while (c.buffered());
    rest(c);
}

void HttpServer::rest(Connection& c) {
    c.idleSince = Clock::now().time_since_epoch().count();
    c.busy = false;
    const int op = c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    c.watched = true;
    // Last: once watched, another thread may wake for it, answer it and close it.
    watch(c.socket(), &c, op);
}

void HttpServer::close(Connection& c) {
    std::lock_guard lock(mutex_);
    connections_.erase(c.socket());  // closing the socket takes it out of the epoll set
}

void HttpServer::closeIdle() {
    // Once a second, by whichever thread comes first.
    const auto now = Clock::now();
    const std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (std::int64_t seen = swept_.load(); seen == second || !swept_.compare_exchange_strong(seen, second)) return;
    const Clock::rep before = (now - std::chrono::seconds(limits_.idleTimeoutSeconds)).time_since_epoch().count();
    std::lock_guard lock(mutex_);
    // Not closed here, as a thread may be waking for one this moment: shut, the socket
    // wakes a thread, which finds it ended and closes it as any other.
    for (const auto& [fd, c] : connections_)
        if (!c->busy && c->idleSince < before) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace tolvane::server
