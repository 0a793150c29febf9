#pragma once
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>

namespace tv {

class Renderer;

// What the player must hear of (progress not saved, a damaged file kept aside, a
// record replaced) shown over the game in words, not only in the log: each text once
// a launch, one at a time, for a few seconds of real time.
class Notice {
public:
    static constexpr double kShowSeconds = 8.0;

    void tell(std::string_view words);
    // Real time passed since the last frame.
    void advance(double seconds);
    bool showing() const { return !queue_.empty(); }
    const std::string& current() const { return queue_.front(); }
    void draw(Renderer& r, int screenW, int screenH) const;

private:
    std::deque<std::string> queue_;
    std::set<std::string, std::less<>> told_;
    double shownFor_ = 0;
    std::uint32_t version_ = 0;
};

}  // namespace tv
