#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The cloud save's record, "12|01:05:03": the best score, "|", the best Time text.
// Building it and deciding what a record read from the cloud means for the device's
// stored best are pure, so the merge can be checked case by case.
class CloudSaveRecord {
public:
    enum class Action {
        Unreadable,  // leave everything as it is
        TakeOver,    // the record is better: store its fields and clear "FirstTime"
        WriteBack,   // the device's best is as good or better: write it to the cloud
        Replace,     // another player's record: store its fields
    };
    struct Decision {
        Action action = Action::Unreadable;
        std::string score;  // the record's fields, unchanged, for TakeOver and Replace
        std::string time;
    };

    static std::string build(std::string_view best, std::string_view bestTime);
    // A record of a whole score, "|" and a real Time text (further fields ignored).
    static bool readable(std::string_view record);
    // storedBestTime is empty when the device has none.
    static Decision decide(std::string_view record, std::string_view storedBest, std::string_view storedBestTime,
                           bool samePlayer);
};

}  // namespace tolvane
