#pragma once
#include <unordered_map>

#include "audio/AudioDevice.hpp"

namespace tv {

// The browser's sound: WebAudio through web/library.js. Each clip's samples go to the
// page once, as one buffer. Browsers let a page make sound only after a gesture, so
// the page starts its audio at the first touch; a looping voice started before that
// (the menu's music) is heard from then on, a short one is let go.
class WebAudioDevice final : public AudioDevice {
public:
    WebAudioDevice() = default;
    int start(const AudioClip& clip, bool loop, float gain) override;
    void setGain(int voice, float gain) override;
    void setPaused(int voice, bool paused) override;
    void stop(int voice) override;

private:
    std::unordered_map<const AudioClip*, int> buffers_;
    int nextBuffer_ = 1;
};

}  // namespace tv
