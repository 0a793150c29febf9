#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/world/GameServicesClient.hpp"

namespace tolvane {

// The day's challenge: one seed for everyone on one UTC day. The local services derive
// it from the date alone; a server mixes in a secret of its own, so that no one can
// learn a day's seed before the day.
class DailyChallenge {
public:
    using Challenge = tv::GameServicesClient::DailyChallenge;

    // The UTC date of a moment, "2027-01-02".
    static std::string dayOf(std::int64_t unixSeconds);
    // The board of a day's challenge runs: "daily_challenge_20270102".
    static std::string boardOf(std::string_view day);
    // Whether a board is a day's challenge board, and its day.
    static bool isChallengeBoard(std::string_view board, std::string* day = nullptr);
    // Seconds from a moment to the next UTC midnight, 1 to 86400.
    static std::int64_t secondsToNextDay(std::int64_t unixSeconds);
    // The seed of a day mixed with a secret; an empty secret gives the local seed.
    static std::uint64_t seedOf(std::string_view day, std::string_view secret = {});
    // The challenge as the local services have it at a moment.
    static Challenge localAt(std::int64_t unixSeconds);
    // "05:12:33": hours, minutes and seconds.
    static std::string countdown(std::int64_t seconds);

    static constexpr std::string_view kBoardPrefix = "daily_challenge_";
};

}  // namespace tolvane
