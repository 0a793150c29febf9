#pragma once
#include <cstdint>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Button;
class Image;
class Sprite;
class Text;
}  // namespace tv

namespace tolvane {

// The pause of a run: freezes time and sound, darkens the screen and slides out a home
// and a restart button, each asking a yes/no question first. A second press resumes
// once the darkening has faded. Losing the window's focus pauses as a press would.
class PauseGame : public tv::Behaviour {
public:
    static constexpr const char* kQuitQuestion = "Are You Sure You Want To Quit?";
    static constexpr const char* kRestartQuestion = "Are You Sure You Want To Restart?";

    tv::Ref<tv::Image> darkener;
    tv::Ref<tv::Button> yes;
    tv::Ref<tv::Button> no;
    tv::Ref<tv::Button> pauser;
    tv::Ref<tv::Button> homeBtn;
    tv::Ref<tv::Button> refreshBtn;
    tv::Ref<tv::Text> q2;
    tv::Ref<tv::Text> question;
    const tv::Sprite* cont = nullptr;
    const tv::Sprite* pa = nullptr;
    float speed = 0.0f;  // slide of the home and restart buttons per frame, in pixels

    void onStart() override;
    void onUpdate() override;

    void Pause();
    void Home() { ask(kQuitQuestion); }
    void Refresh() { ask(kRestartQuestion); }
    void Yes();
    void No();

private:
    void ask(const char* text);
    void back();
    void paused();
    void resuming();
    void setQuestionAlpha();
    void setDarkener();
    void showAnswers(bool shown);
    void resumeWorld();

    std::uint8_t ranger = 0;   // darkener alpha, 0..100 in steps of 10
    std::uint8_t ranger2 = 0;  // question alpha, 0..255 in steps of 5
    bool pausing = false;
    bool stop = false;
    bool leaving = false;
    bool cancal = false;
    bool higherR = false;
    tv::Vec3 startPos{};
    int factor = 0;
};

}  // namespace tolvane
