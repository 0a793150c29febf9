#pragma once
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class AudioSource;
class Sprite;
class SpriteRenderer;
}  // namespace tv

namespace tolvane {

// A colour change seen and heard: at the change a ring of the hoop's new Colour swells
// out from the hoop and fades, and a chime of its own plays. It only shows: it has no
// collider and draws no random numbers.
class HoopFlash : public tv::Behaviour {
public:
    tv::ObjectRef hoop;                // followed while the ring shows
    tv::Ref<tv::SpriteRenderer> ring;  // on this object
    tv::Ref<tv::AudioSource> chime;    // the change's own sound, in the effects group
    int frames = 16;                   // drawn frames the ring takes to swell and fade
    float growth = 0.6f;               // how much larger than the hoop it ends

    void onStart() override;
    void onUpdate() override;

    // The hoop now shows this sprite.
    void Flash(const tv::Sprite* colour);
    bool showing() const { return left_ > 0; }

private:
    void place();

    int left_ = 0;
};

}  // namespace tolvane
