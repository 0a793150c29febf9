#pragma once
#include <initializer_list>

#include "platform/audio/AudioSource.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Button;
}

namespace tolvane {

// The one click sound every screen's buttons share.
class ButtonSound : public tv::Behaviour {
public:
    void onStart() override;
    void MakeSound();

private:
    tv::Ref<tv::AudioSource> player;
};

// What every screen does at its start: finds the ButtonSound on "btnSounder" and adds
// its MakeSound as a click listener to each button. A scene without one logs that
// once and its buttons stay silent.
void addClickSound(tv::Engine& engine, std::initializer_list<tv::Button*> buttons);

}  // namespace tolvane
