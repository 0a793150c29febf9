#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tolvane::server {

// Counts requests per key (a source address) in fixed windows, in this process's
// memory: for what must cost nothing to count, such as guesses at tokens refused
// before any query. Each process counts its own; the limits that must hold however
// many processes answer are counted in the database (rate_counts).
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(int perWindow, std::chrono::seconds window) : perWindow_(perWindow), window_(window) {}

    // Counts one request of key at now; false when it is over the window's limit.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());
    // Whether key has used up its window at now, counting nothing.
    bool exhausted(const std::string& key, Clock::time_point now = Clock::now()) const;
    // The keys counted now, across the shards.
    std::size_t keys() const;

private:
    struct Count {
        Clock::time_point start;
        int requests = 0;
    };
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Count> counts;
        Clock::time_point swept;
    };
    static constexpr std::size_t kShards = 16;
    // Windows that ended are dropped once a shard holds this many keys, so memory
    // follows the keys of the last window, not every key ever seen.
    static constexpr std::size_t kSweepAt = 4096;

    int perWindow_;
    std::chrono::seconds window_;
    std::array<Shard, kShards> shards_;
};

}  // namespace tolvane::server
