#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tv {

// The pictures a renderer has made of texts, by the text's cache id. A text not drawn
// for a while gives its picture back: a scene change leaves every text of the old
// scene behind for good. Entry is the renderer's own, with a lastUsed frame number.
template <class Entry>
class TextCache {
public:
    static constexpr std::uint64_t kIdleFrames = 600;
    static constexpr std::uint64_t kEvictEvery = 120;

    TextCache() { entries_.reserve(256); }

    // The entry of this text (made empty the first time), marked as drawn in this frame.
    Entry& use(std::uint64_t id, std::uint64_t frame) {
        Entry& e = entries_[id];
        e.lastUsed = frame;
        return e;
    }
    const Entry* find(std::uint64_t id) const {
        auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // At the end of a frame: now and then, each text idle too long is handed to release
    // (which gives its picture back) and forgotten.
    template <class Release>
    void endFrame(std::uint64_t frame, Release release) {
        if (frame % kEvictEvery != 0) return;
        stale_.clear();
        for (const auto& [id, e] : entries_)
            if (e.lastUsed + kIdleFrames < frame) stale_.push_back(id);
        for (std::uint64_t id : stale_) {
            auto it = entries_.find(id);
            release(it->second);
            entries_.erase(it);
        }
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> stale_;  // kept, so an eviction allocates nothing
};

}  // namespace tv
