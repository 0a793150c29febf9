/*
 * Copies the file's best score and time into the store in play when the file's best wins, and
 * otherwise leaves that store alone.
 */
#include "core/StoredBest.hpp"

#include <optional>

#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "core/TimeText.hpp"
#include "platform/store/Store.hpp"

namespace tolvane {

void StoredBest::settle(tv::Store& played, const tv::Store& file) {
    const std::optional<int> ours = parseScoreText(played.getStringView(keys::Best));
    const std::optional<int> theirs = parseScoreText(file.getStringView(keys::Best));
    if (!theirs) return;
    // With equal scores, a file time of 00:59:00 beats 01:02:00; a time that cannot be read
    // compares unordered, so the played best stays.
    const bool fileBetter = !ours || *theirs > *ours ||
                            (*theirs == *ours && compareTimeTexts(file.getStringView(keys::BestTime),
                                                                  played.getStringView(keys::BestTime)) < 0);
    if (!fileBetter) return;
    played.setString(keys::Best, file.getStringView(keys::Best));
    // A stale time left here would be paired with the file's score.
    if (file.hasKey(keys::BestTime))
        played.setString(keys::BestTime, file.getStringView(keys::BestTime));
    else
        played.deleteKey(keys::BestTime);
}

}  // namespace tolvane
