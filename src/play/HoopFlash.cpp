/*
 * Counts drawn frames down from each Flash and, by the share still left, places, scales and fades
 * the ring over the hoop.
 */
#include "play/HoopFlash.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

void HoopFlash::onStart() {
    left_ = 0;
    if (ring) ring->color.a = 0;
}

void HoopFlash::Flash(const tv::Sprite* colour) {
    if (!ring || !hoop) return;
    ring->sprite = colour;
    left_ = frames;
    place();
    if (chime) chime->play();
}

void HoopFlash::onUpdate() {
    if (left_ <= 0) return;
    --left_;
    place();
}

void HoopFlash::place() {
    if (!ring || !hoop || frames <= 0) return;
    // From the hoop's own size and full strength to a larger, faded ring.
    const float shown = static_cast<float>(left_) / static_cast<float>(frames);
    // With 16 frames and growth 0.6, 8 frames left give scale 1.3 and alpha 110. At 0 left the
    // alpha is 0, so the ring ends unseen.
    const float scale = 1.0f + growth * (1.0f - shown);
    object().setPosition(hoop->position());
    object().setLocalScale(hoop->lossyScale() * scale);
    ring->color.a = static_cast<std::uint8_t>(220.0f * shown);
}

}  // namespace tolvane
