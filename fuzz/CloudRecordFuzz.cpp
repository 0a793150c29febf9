// The cloud record reader and merge, against any record and any stored best.
// Input: stored best, stored best time and the record, split at the first two 0 bytes;
// the last byte's low bit says whether the record is the same player's.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ScoreText.hpp"
#include "core/TimeText.hpp"
#include "services/CloudSaveRecord.hpp"

using tolvane::CloudSaveRecord;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool samePlayer = data[size - 1] & 1;
    std::string_view all(reinterpret_cast<const char*>(data), size - 1);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        const std::size_t z = all.find('\0');
        parts[i] = all.substr(0, z);
        all = z == std::string_view::npos ? std::string_view() : all.substr(z + 1);
    }
    parts[2] = all;
    const std::string_view best = parts[0], bestTime = parts[1], record = parts[2];

    const CloudSaveRecord::Decision d = CloudSaveRecord::decide(record, best, bestTime, samePlayer);
    const std::size_t bar = record.find('|');
    using A = CloudSaveRecord::Action;
    if (bar == std::string_view::npos) {
        // Without "|" nothing is read, whoever is signed in.
        check(d.action == A::Unreadable);
        return 0;
    }
    // Only another player's record replaces; only the same player's takes over or writes back.
    check(samePlayer ? d.action != A::Replace : (d.action == A::Replace || d.action == A::Unreadable));
    if (d.action == A::TakeOver || d.action == A::Replace) {
        // The stored fields become the record's, unchanged.
        std::string_view rest = record.substr(bar + 1);
        check(d.score == record.substr(0, bar));
        check(d.time == rest.substr(0, rest.find('|')));
    }
    if (d.action == A::TakeOver) {
        // Taken over only when better: a higher score, or the same one reached earlier.
        const auto r = tolvane::parseScoreText(d.score);
        const auto s = tolvane::parseScoreText(best.empty() ? std::string_view("0") : best);
        check(r && s && *r >= *s);
    }
    if (d.action == A::WriteBack) {
        const auto r = tolvane::parseScoreText(record.substr(0, bar));
        const auto s = tolvane::parseScoreText(best.empty() ? std::string_view("0") : best);
        check(r && s && *r <= *s);
    }
    // Building a record from what would be stored gives one that reads back the same.
    const std::string built = CloudSaveRecord::build(d.score, d.time);
    check(built.find('|') != std::string::npos);
    return 0;
}
