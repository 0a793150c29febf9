/*
 * Counts requests per key in fixed windows that open at a key's first request, with keys hashed
 * over separately locked shards so that different shards do not wait on each other.
 */
#include "RateLimiter.hpp"

#include <functional>

namespace tolvane::server {

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    // Only a large shard is swept, and at most once a window, as a sweep walks all its keys.
    if (shard.counts.size() >= kSweepAt && now - shard.swept >= window_) {
        std::erase_if(shard.counts, [&](const auto& entry) { return now - entry.second.start >= window_; });
        shard.swept = now;
    }
    Count& c = shard.counts[key];
    if (c.requests == 0 || now - c.start >= window_) {
        c.start = now;
        c.requests = 0;
    }
    // Refused requests count too, but never move the window's start.
    return ++c.requests <= perWindow_;
}

bool RateLimiter::exhausted(const std::string& key, Clock::time_point now) const {
    const Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    const auto it = shard.counts.find(key);
    return it != shard.counts.end() && now - it->second.start < window_ && it->second.requests >= perWindow_;
}

std::size_t RateLimiter::keys() const {
    std::size_t n = 0;
    for (const Shard& s : shards_) {
        std::lock_guard lock(s.mutex);
        n += s.counts.size();
    }
    return n;
}

}  // namespace tolvane::server
