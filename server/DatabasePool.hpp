#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::server {

// At most `size` PostgreSQL connections for the whole process, lent to one request at
// a time. The request threads outnumber the connections (most of a request is not
// spent in the database), so a slow or idle client holds a thread but never one of
// the database's connections, and processes sharing one database add up to a number
// it was told it may serve. A connection that cannot be made is tried again by the
// next request, so the process recovers as soon as the database has room.
class DatabasePool {
public:
    // No connection could be had: the reason is for the client, the cause is logged.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    class Lease {
    public:
        Lease(DatabasePool& pool, std::unique_ptr<pqxx::connection> c) : pool_(&pool), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) { o.pool_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        pqxx::connection& operator*() const { return *c_; }
        // The connection went away: it is closed, not lent again.
        void discard() { c_.reset(); }

    private:
        DatabasePool* pool_;
        std::unique_ptr<pqxx::connection> c_;
    };

    DatabasePool(std::string conninfo, int size, std::chrono::milliseconds wait);
    // A connection for one request; throws Unavailable when none frees up within the
    // wait or the database refuses a new one.
    Lease acquire();

    int size() const { return size_; }
    // Connections lent out now, and open in all.
    int inUse() const;
    int open() const;

private:
    void giveBack(std::unique_ptr<pqxx::connection> c);
    static bool healthy(const pqxx::connection& c);
    void logRefusal(const std::string& cause);

    const std::string conninfo_;
    const int size_;
    const std::chrono::milliseconds wait_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int lent_ = 0;
    int open_ = 0;
    // A database out of room refuses every request at once: one log line in a while,
    // with how many were refused since, says it without drowning the log.
    std::chrono::steady_clock::time_point lastLog_{};
    int refusedSinceLog_ = 0;
};

}  // namespace tolvane::server
