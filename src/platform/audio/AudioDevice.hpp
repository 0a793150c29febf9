#pragma once
#include <cstdint>

namespace tv {

struct AudioClip;

// The sound card, if there is one. The engine decides what plays; a device only
// makes it heard.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int start(const AudioClip& clip, bool loop, float gain) = 0;  // a voice, or -1
    virtual void setGain(int voice, float gain) = 0;
    virtual void setPaused(int voice, bool paused) = 0;
    virtual void stop(int voice) = 0;
    // A sound is on its way (a long clip being made): a device with slow set-up may
    // start it now so that the sound's first frame does not wait for it.
    virtual void prepare() {}
};

}  // namespace tv
