#pragma once
#include <array>
#include <string>

#include "core/LossCause.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class AudioMixer;
}

namespace tolvane {

class PlayServicesManager;

// The result screen: shows the run beside the best, takes a new best (a higher score,
// or the same score in a shorter time) and leads home or to a new run.
class loseManager : public tv::Behaviour {
public:
    void onStart() override;
    void onUpdate() override;

    void Home();
    void PlayAgain();
    // The day's board, from the rank of the day.
    void ShowDaily();

    tv::Ref<tv::Text> scoreTxt;
    tv::Ref<tv::Text> bestTxt;
    tv::Ref<tv::Text> scoreTime;
    tv::Ref<tv::Text> bestTime;
    tv::ObjectRef newBest;  // the badge, shown on a new best
    tv::Ref<tv::Button> homeBtn;
    tv::Ref<tv::Button> refreshBtn;
    tv::AudioMixer* audMix = nullptr;
    // One short line on why the run ended, by cause; an unknown cause shows none.
    tv::Ref<tv::Text> causeTxt;
    std::array<std::string, kLossCauseCount> causeLines{};
    // A run of the day's challenge: the player's rank of the day, and the time until
    // the next challenge. Hidden after any other run.
    tv::Ref<tv::Text> dailyTxt;
    tv::Ref<tv::Text> nextTxt;

private:
    void newBestEffect();
    void startDaily();

    std::string timm;                 // the run's Time text
    int firstTime = 0;                // leaderboard reports made on this visit
    tv::Ref<tv::AudioSource> sound_;  // the new-best sound on this object
    tv::Ref<tv::AudioSource> music_;  // the surviving background music, if any
    tv::Ref<PlayServicesManager> services_;
};

}  // namespace tolvane
