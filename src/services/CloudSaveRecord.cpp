/*
 * Joins a best score and its time into one record, and settles which side wins when a record meets
 * the device's stored best. Checking and deciding split at the first bar and use the same parsers,
 * so a record that fails the check is also left alone by the decision.
 */
#include "services/CloudSaveRecord.hpp"

#include "core/ScoreText.hpp"
#include "core/TimeText.hpp"

namespace tolvane {

std::string CloudSaveRecord::build(std::string_view best, std::string_view bestTime) {
    std::string r;
    r.reserve(best.size() + 1 + bestTime.size());
    r.append(best).append("|").append(bestTime);
    return r;
}

bool CloudSaveRecord::readable(std::string_view record) {
    const std::size_t bar = record.find('|');
    if (bar == std::string_view::npos) return false;
    std::string_view t = record.substr(bar + 1);
    // Without a second bar, find gives npos and substr keeps the whole rest.
    t = t.substr(0, t.find('|'));
    return parseScoreText(record.substr(0, bar)) && parseTimeText(t);
}

CloudSaveRecord::Decision CloudSaveRecord::decide(std::string_view record, std::string_view storedBest,
                                                  std::string_view storedBestTime, bool samePlayer) {
    const std::size_t bar = record.find('|');
    if (bar == std::string_view::npos) return {};
    const std::string_view r = record.substr(0, bar);
    std::string_view t = record.substr(bar + 1);
    t = t.substr(0, t.find('|'));  // further fields are ignored

    // Whatever the path, only a record of a whole score and a real Time text may
    // reach "Best" and "BestTime": the result screen parses both.
    const std::optional<int> recordScore = parseScoreText(r);
    const std::optional<TimeFields> recordTime = parseTimeText(t);
    if (!recordScore || !recordTime) return {};
    Decision d{Action::Unreadable, std::string(r), std::string(t)};
    // The stored best is not consulted here, so even a lower score replaces it.
    if (!samePlayer) {
        d.action = Action::Replace;
        return d;
    }
    const std::optional<int> stored = parseScoreText(storedBest);
    if (!stored) return {};
    if (*recordScore != *stored) {
        // Score outranks time: against a stored 12, 15 is taken over and 9 written back, even if
        // the stored time is unreadable.
        d.action = *recordScore > *stored ? Action::TakeOver : Action::WriteBack;
        return d;
    }
    const std::optional<TimeFields> storedTime = parseTimeText(storedBestTime);
    if (!storedTime) return {};
    // On equal scores the lesser time wins, and a full tie writes back.
    d.action = *recordTime < *storedTime ? Action::TakeOver : Action::WriteBack;
    return d;
}

}  // namespace tolvane
