#include "play/TimerManager.hpp"

#include "core/Catalog.hpp"
#include "core/StoredVolume.hpp"
#include "core/TimeText.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "play/HoopMovement.hpp"

namespace tolvane {

void TimerManager::onStart() {
    tv::Engine& e = engine();
    hoopM = tv::findPartner<HoopMovement>(e, names::Hoop);
    seconds = 0;
    minutes = 0;
    tenths = 0.0f;
    count = true;

    // A restarted run brings its own music object; the one that survived the load
    // keeps playing and the newcomer goes.
    musicPlayers.clear();
    e.world().findAllWithTag(tags::MusicPlayer, musicPlayers);
    for (std::size_t i = 1; i < musicPlayers.size(); ++i) e.world().destroy(musicPlayers[i]);

    if (audMix)
        audMix->setFloat(mixer::MusicVol, tv::volumeToDecibels(storedVolume(e.store(), keys::EffectVolume, 0.75f)));
    if (e.store().getInt(keys::BackGMusic, 1) == 1) {
        if (audMix)
            audMix->setFloat(mixer::BackMusic, tv::volumeToDecibels(storedVolume(e.store(), keys::EffectVolume, 1.0f)));
    } else if (!musicPlayers.empty()) {
        if (auto* music = musicPlayers[0]->get<tv::AudioSource>()) {
            music->play();
            music->pause();
        }
    }
    e.setTimeScale(1.0f);
    e.audio().setPaused(false);
}

void TimerManager::onUpdate() {
    if ((hoopM && hoopM->entrance) || !count) return;
    tenths += 10.0f * engine().deltaTime();
    if (tenths >= 10.0f) {
        // The rest beyond a whole second is dropped: one frame adds one second at most.
        tenths = 0.0f;
        ++seconds;
    }
    if (seconds >= 60) {
        seconds = 0;
        ++minutes;
        return;
    }
    tv::Text* text = timerTxt.get();
    if (!text) return;
    const Shown now{text, text->version(), minutes, seconds, static_cast<int>(tenths)};
    if (now == shown_) return;
    text->setText(timeText(minutes, seconds, tenths));
    shown_ = now;
    shown_.version = text->version();
}

}  // namespace tolvane
