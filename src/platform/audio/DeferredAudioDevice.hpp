#pragma once
#include <functional>
#include <memory>

#include "audio/AudioDevice.hpp"

namespace tv {

// Opens the real sound device the first time a sound starts, so a run that plays
// nothing (a first frame, a quick look at a scene) never pays for opening and closing
// the sound card. Until then there are no voices, so the other calls have nothing to do.
// A prepare before the first sound runs the preparer once (say, loading the sound
// library in the background), so that the open finds it ready.
class DeferredAudioDevice : public AudioDevice {
public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;
    using Preparer = std::function<void()>;
    explicit DeferredAudioDevice(Opener open, Preparer prepare = {})
        : open_(std::move(open)), prepare_(std::move(prepare)) {}

    int start(const AudioClip& clip, bool loop, float gain) override;
    void setGain(int voice, float gain) override;
    void setPaused(int voice, bool paused) override;
    void stop(int voice) override;
    void prepare() override;

    bool opened() const { return device_ != nullptr; }

private:
    Opener open_;       // cleared once tried: a device that failed to open is not asked again
    Preparer prepare_;  // cleared once run
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace tv
