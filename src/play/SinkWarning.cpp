/*
 * Sets the warning line's height and the menu's opacity on each drawn frame. onUpdate places the
 * line, then asks behindMenu about the drifting hoops. One shared alpha moves towards the answer
 * and is written to the whole menu.
 */
#include "play/SinkWarning.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/Image.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "play/HoopMovement.hpp"

namespace tolvane {

namespace {
constexpr int kFadeStep = 24;  // alpha per drawn frame
}

bool SinkWarning::behindMenu(const tv::GameObject& hoop) const {
    const auto* sr = hoop.get<tv::SpriteRenderer>();
    if (!sr || !sr->sprite) return false;
    const tv::Camera& cam = engine().camera();
    // Half the hoop's height in screen pixels. The lower edge is what counts: a centre at 300 with
    // half 40 reaches 260, which is behind a menuTop of 270.
    const float half = 0.5f * sr->sprite->worldHeight() * std::fabs(hoop.lossyScale().y) * cam.pixelsPerUnit();
    return cam.worldToScreen(hoop.position().xy()).y - half < menuTop;
}

void SinkWarning::onUpdate() {
    const tv::Camera& cam = engine().camera();
    if (line && bottom) {
        // At the losing height, or at the screen's foot where that lies below it.
        const float foot = cam.screenToWorld({0, 0, 0}).y;
        const float thick = std::fabs(object().lossyScale().y) * (line->sprite ? line->sprite->worldHeight() : 0.0f);
        const tv::Vec3 at = object().position();
        object().setPosition({at.x, std::max(bottom->position().y, foot + thick), at.z});
        line->color.a = lineAlpha;
    }
    const HoopMovement* hm = hoopM.get();
    bool behind = false;
    if (hm && !hm->entrance) {
        behind = hm->JumpForce != 0.0f && behindMenu(hm->object());
        if (hoop2 && hm->secondHoopEnter && hm->jmpF2 != 0.0f) behind = behind || behindMenu(*hoop2);
    }
    const int target = behind ? seeThrough : 255;
    // Worked out in int so that adding the step cannot wrap past 255, and clamped to the target:
    // 255 falls to 90 in seven frames, the last step being 21.
    const int a = alpha_ < target ? std::min(target, alpha_ + kFadeStep) : std::max(target, alpha_ - kFadeStep);
    alpha_ = static_cast<std::uint8_t>(a);
    for (const tv::Ref<tv::Image>& i : menu)
        if (i) i->color.a = alpha_;
}

}  // namespace tolvane
