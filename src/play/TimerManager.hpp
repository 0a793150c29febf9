#pragma once
#include <cstdint>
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
    // What the Time text was last given, so the same clock is not written out again
    // every frame while the text still holds it.
    struct Shown {
        const tv::Text* text = nullptr;
        std::uint32_t version = 0;
        int minutes = 0, seconds = 0, tenths = 0;
        bool operator==(const Shown&) const = default;
    } shown_;
};

}  // namespace tolvane
