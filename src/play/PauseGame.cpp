#include "play/PauseGame.hpp"

#include <string>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/PausePanel.hpp"
#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

namespace {
constexpr std::uint8_t kDarkest = 100;
constexpr std::uint8_t kDarkStep = 10;
constexpr std::uint8_t kQuestionStep = 5;
// Light on the darkened run with a dark shadow under it: well over 4.5:1 once readable.
constexpr tv::Color kQuestionColour{242, 242, 242, 0};
constexpr tv::Color kShadowColour{0, 0, 0, 0};
// The fade's alpha from which the question reads at 4.5:1 on the darkener; the answers
// are there and take presses (and Enter, Escape) from then on, not only once it is whole.
constexpr std::uint8_t kReadableAlpha = 150;
}  // namespace

void PauseGame::onStart() {
    higherR = leaving = cancal = pausing = stop = false;
    ranger = ranger2 = 0;
    startPos = homeBtn ? homeBtn->object().position() : tv::Vec3{};
    factor = 0;
    if (darkener) darkener->object().setActive(true);
    addClickSound(engine(), {pauser.get(), homeBtn.get(), refreshBtn.get(), yes.get(), no.get()});
}

void PauseGame::Pause() {
    if (ranger2 != 0) return;  // a question is up or fading
    // Sound holds with time; after a resume both stay held until the darkener has faded out.
    if (PausePanel::Toggle{factor, pausing, higherR, stop, pauser.get(), cont, pa}.press(engine(), false) ==
        PausePanel::Press::Paused)
        engine().audio().setPaused(true);
}

void PauseGame::ask(const char* text) {
    if (question) question->setText(text);
    if (q2) q2->setText(text);
    leaving = true;
}

void PauseGame::Yes() {
    tv::Engine& e = engine();
    const bool quit = question && question->text() == kQuitQuestion;
    resumeWorld();
    if (quit) {
        // The run's music does not belong on the menu.
        if (tv::ObjectRef music = e.world().find(names::MusicManager)) e.world().destroy(music);
        e.loadScene(scenes::MainMenu);
    } else {
        e.store().setInt(keys::CameFromTuto, 0);
        e.loadScene(scenes::ScoreMode);
    }
}

void PauseGame::No() {
    showAnswers(false);
    leaving = false;
    cancal = true;
}

void PauseGame::onUpdate() {
    // A phone call or a switch to another app should not cost the player the run.
    if (engine().focusLost() && !pausing) Pause();
    if (engine().input().backPressed()) back();
    if (pausing)
        paused();
    else if (stop)
        resuming();
}

// The phone's back key answers No to the question being asked, asks to quit as the
// home button does while paused, and pauses a running game; a question on its way
// out takes nothing.
void PauseGame::back() {
    tv::Button* target = leaving ? no.get() : ranger2 != 0 ? nullptr : pausing ? homeBtn.get() : pauser.get();
    if (target) target->click();
}

void PauseGame::paused() {
    if (ranger < kDarkest) {
        ranger = static_cast<std::uint8_t>(ranger + kDarkStep);
        setDarkener();
    }
    if (homeBtn && refreshBtn && pauser)
        PausePanel::slideOut(homeBtn->object(), refreshBtn->object(), pauser->object().position().x, speed, higherR);
    if (leaving) {
        if (ranger2 >= kReadableAlpha) showAnswers(true);
        if (ranger2 == 255) return;
        ranger2 = static_cast<std::uint8_t>(ranger2 + kQuestionStep);
        setQuestionAlpha();
    } else if (cancal) {
        if (ranger2 == 0) {
            cancal = false;
        } else {
            ranger2 = static_cast<std::uint8_t>(ranger2 - kQuestionStep);
            setQuestionAlpha();
        }
    }
}

void PauseGame::resuming() {
    ranger = ranger >= kDarkStep ? static_cast<std::uint8_t>(ranger - kDarkStep) : 0;
    setDarkener();
    if (ranger == 0) {
        stop = false;
        resumeWorld();
    }
    if (homeBtn && refreshBtn) PausePanel::slideBack(homeBtn->object(), refreshBtn->object(), startPos.x, speed);
}

void PauseGame::setDarkener() {
    if (darkener) darkener->color = {255, 255, 255, ranger};
}

void PauseGame::setQuestionAlpha() {
    tv::Color c = kQuestionColour, shadow = kShadowColour;
    c.a = shadow.a = ranger2;
    if (question) question->setColor(c);
    if (q2) q2->setColor(shadow);
}

void PauseGame::showAnswers(bool shown) {
    if (yes) yes->object().setActive(shown);
    if (no) no->object().setActive(shown);
}

void PauseGame::resumeWorld() {
    engine().setTimeScale(1.0f);
    engine().audio().setPaused(false);
}

}  // namespace tolvane
