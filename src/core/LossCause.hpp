#pragma once

namespace tolvane {

// Why a run ended, stored beside its score so the result screen can say it. Telling
// only: the rules that end a run stay with the judge and the hoop.
enum class LossCause {
    Unknown = 0,
    WrongColour = 1,
    SidePost = 2,
    TopOfScreen = 3,
    HoopSank = 4,
    ChangedInFlight = 5  // the wrong Colour because the hoop changed while the arrow flew
};
inline constexpr int kLossCauseCount = 6;

}  // namespace tolvane
