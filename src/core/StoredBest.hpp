#pragma once

namespace tv {
class Store;
}

namespace tolvane {

// The device's best ("Best" with its "BestTime") as one value, whichever way it came.
class StoredBest {
public:
    // A best reached while the settings file could not be read meets the one the file
    // held: the better stays, by the result screen's measure (a higher score, or the
    // same score reached sooner), each with its own time.
    static void settle(tv::Store& played, const tv::Store& file);
};

}  // namespace tolvane
