#pragma once
#include <cstdint>
#include <string_view>

#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Sprite;
}

namespace tolvane {

class Adjust;
class ColorFade;

// The tutorial's hoop and guide: slides the heads-up elements in and lets the arrow
// rise into place, drifts the hoop until it stops in front of the arrow, brings it
// back in a new Colour for the colour lesson, counts down the completion and hands
// over to a scored run.
class HoopMTutorial : public tv::Behaviour {
public:
    float JumpForce = 0.0f;  // drift per frame is -JumpForce x f along x: positive drifts left
    float turnDown = 0.0f;   // sink per frame is turnDown x f
    float speed = 0.0f;      // heads-up step, pixels per frame (entrance) or per fixed step (hand-over)
    tv::ObjectRef player;
    tv::ObjectRef pauser;
    tv::ObjectRef scoreText;
    tv::Ref<tv::SpriteRenderer> sr;
    const tv::Sprite* blackCircle = nullptr;
    const tv::Sprite* blueCircle = nullptr;
    const tv::Sprite* redCircle = nullptr;
    const tv::Sprite* orangeCircle = nullptr;
    const tv::Sprite* purpleCircle = nullptr;
    const tv::Sprite* greenCircle = nullptr;
    const tv::Sprite* blackPlayer = nullptr;
    int limit = 0;
    tv::Ref<tv::Text> guidingTxt;
    tv::Ref<tv::Text> secondText;
    tv::ObjectRef bottom;
    tv::ObjectRef respawnLeft;
    tv::Vec3 playerLocation{};
    bool secondTime = false;
    bool startAGame = false;
    bool entrance = false;
    bool stopSwitching = false;

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

    // The guide text: shown or hidden by its object, its content is the guide's state.
    void showGuide(bool shown);
    void setGuide(std::string_view content);
    std::string_view guide() const;

    std::uint8_t fadeLevel() const { return ranger; }
    int countdown() const { return time; }

private:
    void ChooseColor();
    void enter();
    void drift();
    void sinkBelowBottom();
    void handOver();

    tv::Ref<Adjust> aD;
    tv::Ref<ColorFade> fade_;
    tv::ObjectRef left_;
    std::uint8_t ranger = 255;
    int randomColor = 0;
    int time = 0;
    tv::Vec3 pauseLocation{};
    tv::Vec3 scoreTextLocation{};
    float distance = 0.0f;
};

}  // namespace tolvane
