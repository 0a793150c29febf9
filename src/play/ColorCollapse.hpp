#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/LossCause.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
struct AudioClip;
class AudioSource;
class Text;
}  // namespace tv

namespace tolvane {

class ChangeColor;
class HoopMovement;
class ThrowArrow;
class TimerManager;

// The judge, on the arrow: turns each contact with a hoop's centre, ring, side post or
// the top into points or a failure, raises the difficulty every 5 points, shows the
// rising gain text, and ends the run by storing the score and the Time text.
class ColorCollapse : public tv::Behaviour {
public:
    tv::ObjectRef enemy;
    tv::Ref<tv::Text> tst;
    const tv::AudioClip* success = nullptr;
    const tv::AudioClip* hitSide = nullptr;
    const tv::AudioClip* hitTop = nullptr;
    const tv::AudioClip* loser = nullptr;
    int time = 0;
    int time2 = 0;
    int time3 = 0;
    int limit = 0;
    float perfectCount = 0.0f;
    tv::Ref<tv::Text> scoreText;
    tv::Ref<tv::Text> plusTxt;
    tv::Ref<tv::Text> timer;
    bool loseGame = false;
    bool hittedSide = false;
    bool hittedTop = false;
    bool wrongColor = false;
    bool plus = false;
    bool center = false;
    float rotationS = 0.0f;
    float speed = 0.0f;  // rise of the gain text per fixed step, in pixels

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onTriggerEnter(tv::Collider& other) override;

    bool ColorMatch() const;
    void Loose();

    int currentScore() const { return score; }
    // The first failure of the run; a run that ends without one lost its hoop.
    LossCause lossCause() const { return cause_ == LossCause::Unknown ? LossCause::HoopSank : cause_; }

private:
    bool inPlay() const { return !hittedSide && !hittedTop && !wrongColor; }
    void centreRule();
    void ringRule();
    void playEffect(const tv::AudioClip* clip);
    void playCheer();
    void drop();
    void setMusicVolume(float v);
    void showGain(const char* text);
    void failed(LossCause why);

    tv::ObjectRef ohYeah;
    tv::ObjectRef top;
    std::string shownPerfect_;  // what onUpdate last wrote for perfectCount's bits
    std::optional<std::uint32_t> shownPerfectBits_;
    tv::Ref<ChangeColor> changeC;
    tv::Ref<HoopMovement> hoopM;
    tv::Ref<HoopMovement> mainHoop_;  // the object named "Hoop", for the top rule
    tv::Ref<ThrowArrow> tA;
    tv::Ref<TimerManager> tM;
    tv::Vec3 firstPos{};
    int score = 0;
    int formerScore = 0;
    int rnd = 0;
    bool alreadyHappened = false;
    LossCause cause_ = LossCause::Unknown;
    bool lossFelt_ = false;  // the loss's buzz is given once
};

}  // namespace tolvane
