#include "services/DailyChallenge.hpp"

#include <cstdio>
#include <ctime>

namespace tolvane {

namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a civil date and back (proleptic Gregorian), so no time
// zone of the machine's enters the day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// SplitMix64's finaliser: every bit of the input reaches every bit of the seed.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

std::string DailyChallenge::dayOf(std::int64_t unixSeconds) {
    int y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(floorDiv(unixSeconds, kDay), y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    return buf;
}

std::string DailyChallenge::boardOf(std::string_view day) {
    // Digits alone: a board's name is letters, digits and underscores everywhere.
    std::string board(kBoardPrefix);
    for (const char c : day)
        if (c != '-') board += c;
    return board;
}

bool DailyChallenge::isChallengeBoard(std::string_view board, std::string* day) {
    if (board.substr(0, kBoardPrefix.size()) != kBoardPrefix) return false;
    const std::string_view rest = board.substr(kBoardPrefix.size());
    if (rest.size() != 8) return false;
    for (const char c : rest)
        if (c < '0' || c > '9') return false;
    if (day)
        *day = std::string(rest.substr(0, 4)) + "-" + std::string(rest.substr(4, 2)) + "-" +
               std::string(rest.substr(6, 2));
    return true;
}

std::int64_t DailyChallenge::secondsToNextDay(std::int64_t unixSeconds) {
    return kDay - (unixSeconds - floorDiv(unixSeconds, kDay) * kDay);
}

std::uint64_t DailyChallenge::seedOf(std::string_view day, std::string_view secret) {
    // FNV-1a over the secret and the day, then mixed: a plain, portable hash that the
    // desktop, the browser and the server all compute alike.
    std::uint64_t h = 14695981039346656037ull;
    auto feed = [&h](std::string_view s) {
        for (const char c : s) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    feed(secret);
    feed(day);
    return mix(h);
}

DailyChallenge::Challenge DailyChallenge::localAt(std::int64_t unixSeconds) {
    Challenge c;
    c.day = dayOf(unixSeconds);
    c.board = boardOf(c.day);
    c.seed = seedOf(c.day);
    c.secondsLeft = secondsToNextDay(unixSeconds);
    return c;
}

std::string DailyChallenge::countdown(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

}  // namespace tolvane
