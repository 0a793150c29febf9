#include "services/CloudSaveRecord.hpp"

#include <charconv>

#include "core/TimeText.hpp"

namespace tolvane {

std::string CloudSaveRecord::build(std::string_view best, std::string_view bestTime) {
    std::string r;
    r.reserve(best.size() + 1 + bestTime.size());
    r.append(best).append("|").append(bestTime);
    return r;
}

std::optional<int> CloudSaveRecord::parseScore(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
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
    const std::optional<int> recordScore = parseScore(r);
    const std::optional<TimeFields> recordTime = parseTimeText(t);
    if (!recordScore || !recordTime) return {};
    Decision d{Action::Unreadable, std::string(r), std::string(t)};
    if (!samePlayer) {
        d.action = Action::Replace;
        return d;
    }
    const std::optional<int> stored = parseScore(storedBest);
    if (!stored) return {};
    if (*recordScore != *stored) {
        d.action = *recordScore > *stored ? Action::TakeOver : Action::WriteBack;
        return d;
    }
    const std::optional<TimeFields> storedTime = parseTimeText(storedBestTime);
    if (!storedTime) return {};
    d.action = *recordTime < *storedTime ? Action::TakeOver : Action::WriteBack;
    return d;
}

}  // namespace tolvane
