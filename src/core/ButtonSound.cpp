/*
 * Plays the shared click through an audio source looked up once in onStart; without one a click is
 * silent.
 */
#include "core/ButtonSound.hpp"

#include "core/Catalog.hpp"
#include "platform/ui/Button.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

void ButtonSound::onStart() { player = object().getRef<tv::AudioSource>(); }

void ButtonSound::MakeSound() {
    if (player) player->play();
}

void addClickSound(tv::Engine& engine, std::initializer_list<tv::Button*> buttons) {
    tv::Ref<ButtonSound> sounder = tv::findPartner<ButtonSound>(engine, names::BtnSounder);
    if (!sounder) return;
    for (tv::Button* b : buttons) {
        if (!b) continue;
        // The handle is captured by value and tested again at click time, long after this function
        // returned.
        b->addListener([sounder] {
            if (sounder) sounder->MakeSound();
        });
    }
}

}  // namespace tolvane
