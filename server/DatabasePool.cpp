#include "DatabasePool.hpp"

#include <poll.h>

#include <cstdio>

namespace tolvane::server {

DatabasePool::DatabasePool(std::string conninfo, int size, std::chrono::milliseconds wait)
    : conninfo_(std::move(conninfo)), size_(size), wait_(wait) {}

DatabasePool::Lease::~Lease() {
    if (pool_) pool_->giveBack(std::move(c_));
}

DatabasePool::Lease DatabasePool::acquire() {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait_, [this] { return lent_ < size_; }))
        throw Unavailable("every database connection of this server is busy; try again shortly");
    ++lent_;
    while (!idle_.empty()) {
        std::unique_ptr<pqxx::connection> c = std::move(idle_.back());
        idle_.pop_back();
        if (healthy(*c)) return Lease(*this, std::move(c));
        --open_;
    }
    lock.unlock();
    try {
        auto c = std::make_unique<pqxx::connection>(conninfo_);
        std::lock_guard relock(mutex_);
        ++open_;
        return Lease(*this, std::move(c));
    } catch (const std::exception& e) {
        logRefusal(e.what());
        {
            std::lock_guard relock(mutex_);
            --lent_;
        }
        freed_.notify_one();
        throw Unavailable("the server cannot reach its database now; try again shortly");
    }
}

bool DatabasePool::healthy(const pqxx::connection& c) {
    // An idle connection has nothing to read. One that has was ended by the server
    // (a restart, an administrator): its farewell, or the end of the stream, waits on
    // the socket, and lending it would fail the request that took it.
    if (!c.is_open()) return false;
    pollfd p{c.sock(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

void DatabasePool::giveBack(std::unique_ptr<pqxx::connection> c) {
    {
        std::lock_guard lock(mutex_);
        --lent_;
        if (c && c->is_open())
            idle_.push_back(std::move(c));
        else
            --open_;  // discarded, or closed under it: its slot is made again on demand
    }
    freed_.notify_one();
}

void DatabasePool::logRefusal(const std::string& cause) {
    std::lock_guard lock(mutex_);
    ++refusedSinceLog_;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLog_ < std::chrono::seconds(5)) return;
    std::string line = cause;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    std::fprintf(stderr,
                 "tolvane-server: the database refused a connection (%d refused since the last such line; %d of %d "
                 "open here): %s; requests are answered 503 until it has room (PostgreSQL's max_connections, or "
                 "fewer --db-connections for each server)\n",
                 refusedSinceLog_, open_, size_, line.c_str());
    lastLog_ = now;
    refusedSinceLog_ = 0;
}

int DatabasePool::inUse() const {
    std::lock_guard lock(mutex_);
    return lent_;
}

int DatabasePool::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

}  // namespace tolvane::server
