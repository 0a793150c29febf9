#pragma once
#include <functional>
#include <memory>

#include "AudioDevice.hpp"

namespace tv {

// Opens the real sound device the first time a sound starts, so a run that plays
// nothing (a first frame, a quick look at a scene) never pays for opening and closing
// the sound card. Until then there are no voices, so the other calls have nothing to do.
class DeferredAudioDevice : public AudioDevice {
public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;
    explicit DeferredAudioDevice(Opener open) : open_(std::move(open)) {}

    int start(const AudioClip& clip, bool loop, float gain) override;
    void setGain(int voice, float gain) override;
    void setPaused(int voice, bool paused) override;
    void stop(int voice) override;

    bool opened() const { return device_ != nullptr; }

private:
    Opener open_;  // cleared once tried: a device that failed to open is not asked again
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace tv
