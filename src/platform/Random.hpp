#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace tv {

// Seedable uniform draws; both ends of every range are included. The draws are made
// here, not by the standard library's distributions, whose algorithms differ from one
// library to another: a seed plays the same game on every build (the desktop's and
// the browser's), so a recording replays anywhere.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
        // Draws past the last whole multiple of span are thrown back, so every value is as likely.
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t limit = kMax - (kMax % span + 1) % span;
        std::uint64_t x;
        do {
            x = gen_();
        } while (x > limit);
        return static_cast<int>(lo + static_cast<std::int64_t>(x % span));
    }
    float range(float lo, float hi) {
        if (!(lo < hi)) return lo;
        // 24 bits, a float's precision, spread over [0, 1] with both ends reachable.
        const float u = static_cast<float>(gen_() >> 40) / static_cast<float>((1u << 24) - 1);
        return std::min(hi, lo + (hi - lo) * u);
    }

    // The generator's whole state as text, so a recording can start mid-game.
    std::string state() const {
        std::ostringstream out;
        out << gen_;
        return out.str();
    }
    // False (and the generator unchanged) when the text is not such a state.
    bool setState(std::string_view text) {
        std::istringstream in{std::string(text)};
        std::mt19937_64 g;
        if (!(in >> g)) return false;
        in >> std::ws;
        if (!in.eof()) return false;
        gen_ = g;
        return true;
    }

private:
    std::mt19937_64 gen_;
};

}  // namespace tv
