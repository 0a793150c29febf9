#pragma once
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace tv {

// Seedable uniform draws; both ends of every range are included.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    float range(float lo, float hi) {
        if (!(lo < hi)) return lo;
        // nextafter makes the upper end reachable
        return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1.0f))(gen_);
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
