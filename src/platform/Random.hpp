#pragma once
#include <cstdint>
#include <random>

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

private:
    std::mt19937_64 gen_;
};

}  // namespace tv
