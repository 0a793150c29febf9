#pragma once
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
struct AudioClip;
}

namespace tolvane {

class ChangeColorT;
class ColorFade;
class HoopMTutorial;
class ThrowAT;

// The tutorial's judge. A flight that meets the hoop's centre or ring in the hoop's
// Colour stops the hoop and praises the player; the wrong Colour slows the arrow to a
// stop, drops it and so starts the tutorial over.
class ColorCollapseT : public tv::Behaviour {
public:
    bool wrongColor = false;
    tv::AudioMixer* audMix = nullptr;
    const tv::AudioClip* loser = nullptr;
    const tv::AudioClip* success = nullptr;

    void onStart() override;
    void onFixedUpdate() override;
    void onTriggerEnter(tv::Collider& other) override;

    bool ColorMatch() const;
    void Loose();

private:
    void play(const tv::AudioClip* clip);

    int time2 = 0;
    tv::Ref<ThrowAT> tA;
    tv::Ref<ChangeColorT> changeC;
    tv::Ref<HoopMTutorial> hoopM;
    tv::Ref<ColorFade> fade_;
    tv::Ref<tv::AudioSource> effects_;
};

}  // namespace tolvane
