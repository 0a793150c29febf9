#include "audio/Audio.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "audio/AudioClip.hpp"
#include "audio/AudioDevice.hpp"
#include "audio/AudioSource.hpp"

namespace tv {

bool Audio::heldByPause(const AudioSource& s) const { return paused_ && !s.ignoreListenerPause; }

namespace {

// What a frame may spend making stepped clips: a fifth of a 60 Hz frame.
constexpr std::chrono::microseconds kStepBudget{3000};

}  // namespace

void Audio::tick(float dt) {
    // The clock is read only in a frame that makes a stepped clip.
    std::optional<std::chrono::steady_clock::time_point> stepUntil;
    for (AudioSource* s : sources_) {
        const bool held = heldByPause(*s);
        if (s->playing_ && !s->paused_ && !held && s->clip) {
            s->playhead_ += dt;
            const float len = s->clip->length();
            if (s->playhead_ >= len) {
                if (s->loop && len > 0)
                    s->playhead_ = std::fmod(s->playhead_, len);  // a long hitch may span many loops
                else
                    s->stop();
            }
        }
        if (!device_) continue;
        // A stepped clip reaches the card once it is made, a piece a frame; until then
        // it plays silently on the engine's clock.
        if (s->playing_ && s->clip && s->clip->isStepped() && !s->clip->ready()) {
            device_->prepare();
            if (!stepUntil) stepUntil = std::chrono::steady_clock::now() + kStepBudget;
            while (!s->clip->advance())
                if (std::chrono::steady_clock::now() >= *stepUntil) break;
            if (!s->clip->ready()) continue;
        }
        // Keep the sound card in step with what the engine decided.
        if (s->playCount_ != s->deviceSeen_) {
            s->deviceSeen_ = s->playCount_;
            if (s->voice >= 0) device_->stop(s->voice);
            s->voice = s->playing_ ? device_->start(*s->clip, s->loop, 0.0f) : -1;
        }
        if (s->voice < 0) continue;
        if (!s->playing_) {
            device_->stop(s->voice);
            s->voice = -1;
            continue;
        }
        device_->setPaused(s->voice, s->paused_ || held);
        device_->setGain(s->voice, s->volume * mixer_.groupGain(s->mixerGroup));
    }
}

void Audio::release(AudioSource& s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
    if (device_ && s.finishAfterDestroy) {
        // A click that loads another scene at once: its sound was asked for this
        // frame and has not reached the card yet, so start it now and let it play out.
        if (s.playing_ && s.playCount_ != s.deviceSeen_ && s.clip)
            device_->start(*s.clip, false, s.volume * mixer_.groupGain(s.mixerGroup));
    } else if (s.voice >= 0 && device_) {
        device_->stop(s.voice);
    }
    s.voice = -1;
}

}  // namespace tv
