#pragma once
#include <vector>

#include "audio/AudioMixer.hpp"

namespace tv {

class AudioDevice;
class AudioSource;

// The audio system: advances every source's playhead in unscaled time, applies the
// global audio pause and the mixer, and keeps the device (if any) in step.
class Audio {
public:
    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }
    bool paused() const { return paused_; }
    void setPaused(bool p) { paused_ = p; }
    void setDevice(AudioDevice* d) { device_ = d; }
    AudioDevice* device() const { return device_; }

    // Once per frame with the frame's real duration, neither clamped nor scaled.
    void tick(float unscaledDt);
    void add(AudioSource* s) { sources_.push_back(s); }
    // A source going away: stops its voice unless it should play out.
    void release(AudioSource& s);
    bool heldByPause(const AudioSource& s) const;

private:
    std::vector<AudioSource*> sources_;
    AudioMixer mixer_;
    AudioDevice* device_ = nullptr;
    bool paused_ = false;
};

}  // namespace tv
