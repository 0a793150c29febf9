#pragma once
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Sprite;
class SpriteRenderer;
}  // namespace tv

namespace tolvane {

class Adjust;
class ColorCollapse;
class HoopFlash;

// The target of a run: slides the heads-up display and the arrow in at the start, then
// drifts the hoop (and the second hoop when it is in play) sideways and down, loses the
// run when a drifting hoop sinks below the bottom line and respawns a scored one with a
// new speed and Colour; while colour mixing is on it changes the Colour on a schedule.
class HoopMovement : public tv::Behaviour {
public:
    float JumpForce = 0.0f;  // > 0 drifts left, < 0 right, 0 stopped
    float jmpF2 = 0.0f;      // the second hoop's; > 0 drifts right
    float turnDown = 0.0f;   // sink factor of both hoops
    tv::ObjectRef bottom;
    tv::ObjectRef resPawnLeft;
    tv::ObjectRef hoop2;
    tv::ObjectRef player;
    tv::ObjectRef timer;
    tv::ObjectRef pauser;
    tv::ObjectRef scoreText;
    tv::ObjectRef perfect;
    int limit = 50;
    tv::Ref<tv::SpriteRenderer> sr;
    const tv::Sprite* blackCircle = nullptr;
    const tv::Sprite* blueCircle = nullptr;
    const tv::Sprite* redCircle = nullptr;
    const tv::Sprite* orangeCircle = nullptr;
    const tv::Sprite* purpleCircle = nullptr;
    const tv::Sprite* greenCircle = nullptr;
    tv::Vec3 playerLocation{};
    // The respawn speed range, raised by the judge as the score grows.
    float start = 0.0f;
    float end = 0.0f;
    float speed = 0.0f;  // heads-up slide per frame during the entrance, in pixels
    bool canBeHitted = true;
    bool entrance = false;
    bool mixColors = false;
    bool secondHoopEnter = false;
    // The cue of a colour change (a ring and a chime); empty plays none.
    tv::Ref<HoopFlash> flash;
    // The Colour changed while the arrow flew with the Colour the hoop had had: a
    // wrong-colour loss is then told as the change's. Cleared when the arrow rests.
    bool changedInFlight = false;

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

    // The hoop sprite of Colour number 1..6.
    const tv::Sprite* circle(int colour) const;

private:
    void ChooseColor();
    void runEntrance();
    void drift();
    void belowBottom();
    void respawn(ColorCollapse* judge);
    int shownScore() const;
    bool arrowFlies() const;

    tv::Vec3 startPos{};
    tv::ObjectRef musicM;
    int randomSide = 0;
    int randomColor = 0;
    int time = 0;
    int once = 0;
    int randomEnter = 0;
    tv::Ref<Adjust> aD;
    tv::ObjectRef sideHoop;
    tv::ObjectRef sideHoop2;
    tv::Vec3 pauseLocation{};
    tv::Vec3 scoreTextLocation{};
    tv::Vec3 timerLocation{};
    tv::Vec3 perfectLocation{};
    float distance = 0.0f;
    const tv::Sprite* chosen1 = nullptr;
    tv::Ref<ColorCollapse> judge_;
};

}  // namespace tolvane
