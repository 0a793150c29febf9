#pragma once
#include <vector>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class AudioMixer;
class Text;
}  // namespace tv

namespace tolvane {

class HoopMovement;

// The run clock: counts minutes, seconds and tenths once the entrance is over and shows
// them as the Time text. At the start of a run it also keeps a single music player,
// applies the stored music volume and lifts any pause left from the last run.
class TimerManager : public tv::Behaviour {
public:
    tv::AudioMixer* audMix = nullptr;
    tv::Ref<tv::Text> timerTxt;
    bool count = true;

    void onStart() override;
    void onUpdate() override;

private:
    float tenths = 0.0f;
    int seconds = 0;
    int minutes = 0;
    std::vector<tv::ObjectRef> musicPlayers;
    tv::Ref<HoopMovement> hoopM;
};

}  // namespace tolvane
