#pragma once
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tv {

// The 64-bit Mersenne Twister (the same numbers as std::mt19937_64), written out so
// that its state as text is the same on every build: the standard libraries print
// theirs in different layouts, and a recording made in the browser must start where
// it did on the server that checks it. The text is 312 words and the position, as
// the desktop's library prints its own, so older recordings still read.
class Mt64 {
public:
    static constexpr std::size_t kN = 312;
    explicit Mt64(std::uint64_t seed = 5489u) { this->seed(seed); }
    void seed(std::uint64_t s) {
        x_[0] = s;
        for (std::size_t i = 1; i < kN; ++i) x_[i] = 6364136223846793005ull * (x_[i - 1] ^ (x_[i - 1] >> 62)) + i;
        p_ = kN;
    }
    std::uint64_t operator()() {
        if (p_ >= kN) twist();
        std::uint64_t z = x_[p_++];
        z ^= (z >> 29) & 0x5555555555555555ull;
        z ^= (z << 17) & 0x71d67fffeda60000ull;
        z ^= (z << 37) & 0xfff7eee000000000ull;
        return z ^ (z >> 43);
    }
    std::string text() const {
        // Written in place: a recording takes the state at every run's start.
        std::string out(kN * 21 + 20, '\0');
        char* at = out.data();
        char* const end = at + out.size();
        for (std::uint64_t w : x_) {
            at = std::to_chars(at, end, w).ptr;
            *at++ = ' ';
        }
        at = std::to_chars(at, end, static_cast<std::uint64_t>(p_)).ptr;
        out.resize(static_cast<std::size_t>(at - out.data()));
        return out;
    }
    // False (and the state unchanged) unless text is 312 words and a position.
    bool read(std::string_view text) {
        std::array<std::uint64_t, kN> x{};
        const char* at = text.data();
        const char* end = at + text.size();
        auto number = [&](std::uint64_t& v) {
            while (at < end && (*at == ' ' || *at == '\n' || *at == '\t')) ++at;
            const auto [next, ec] = std::from_chars(at, end, v);
            if (ec != std::errc() || next == at) return false;
            at = next;
            return true;
        };
        for (std::uint64_t& w : x)
            if (!number(w)) return false;
        std::uint64_t pos = 0;
        if (!number(pos) || pos > kN) return false;
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\t')) ++at;
        if (at != end) return false;
        x_ = x;
        p_ = static_cast<std::size_t>(pos);
        return true;
    }

private:
    void twist() {
        constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31, kLower = ~kUpper;
        constexpr std::size_t kM = 156;
        // Without a branch on each word's random low bit, and with the wrap-around of
        // the indices taken out of the loops: the same words, in the same order.
        auto mix = [](std::uint64_t a, std::uint64_t b) {
            const std::uint64_t y = (a & kUpper) | (b & kLower);
            return (y >> 1) ^ ((std::uint64_t{0} - (y & 1)) & 0xb5026f5aa96619e9ull);
        };
        std::size_t i = 0;
        for (; i < kN - kM; ++i) x_[i] = x_[i + kM] ^ mix(x_[i], x_[i + 1]);
        for (; i < kN - 1; ++i) x_[i] = x_[i + kM - kN] ^ mix(x_[i], x_[i + 1]);
        x_[kN - 1] = x_[kM - 1] ^ mix(x_[kN - 1], x_[0]);
        p_ = 0;
    }

    std::array<std::uint64_t, kN> x_{};
    std::size_t p_ = kN;
};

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
    std::string state() const { return gen_.text(); }
    // False (and the generator unchanged) when the text is not such a state.
    bool setState(std::string_view text) { return gen_.read(text); }

private:
    Mt64 gen_;
};

}  // namespace tv
