#pragma once
#include <vector>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Image;
class SpriteRenderer;
}  // namespace tv

namespace tolvane {

class HoopMovement;

// A drifting hoop stays in sight to the end: a faint line shows how low it may sink,
// and while it sinks behind the colour menu the menu turns see-through over it. Only
// what is drawn changes; the rule that ends the run is the hoop's own.
class SinkWarning : public tv::Behaviour {
public:
    tv::Ref<HoopMovement> hoopM;
    tv::ObjectRef hoop2;
    tv::ObjectRef bottom;                  // where a drifting hoop's sinking ends the run
    tv::Ref<tv::SpriteRenderer> line;      // on this object, across the screen
    std::vector<tv::Ref<tv::Image>> menu;  // the colour buttons and their marks
    float menuTop = 0.0f;                  // the menu's top edge, in screen pixels
    std::uint8_t seeThrough = 90;          // the menu's alpha over a hoop
    std::uint8_t lineAlpha = 70;

    void onUpdate() override;

private:
    bool behindMenu(const tv::GameObject& hoop) const;

    std::uint8_t alpha_ = 255;
};

}  // namespace tolvane
