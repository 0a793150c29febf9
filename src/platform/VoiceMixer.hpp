#pragma once
#include <cstddef>
#include <cstdint>

namespace tv {

// The voices a sound card plays at once, mixed into one mono 16-bit stream: each
// sample scaled by its voice's volume (0..kFullVolume) and added, the sum clipped.
// A voice number names one playing of a clip; once its channel was reused for another
// sound, calls with the old number do nothing, so a late stop never silences someone
// else's sound. Not locked: the device that owns it keeps mix() apart from the rest.
class VoiceMixer {
public:
    static constexpr int kChannels = 32;
    static constexpr int kFullVolume = 128;

    // Plays count samples (which must outlive the voice) on the first free channel; a
    // voice, or -1 when every channel is busy or there is nothing to play.
    int start(const std::int16_t* samples, std::size_t count, bool loop, float gain);
    // The channel a voice still plays on (paused or not), or -1 when it is over.
    int channelOf(int voice) const;
    void setGain(int voice, float gain);
    void setPaused(int voice, bool paused);
    void stop(int voice);

    // Writes the next n samples of every playing voice, mixed.
    void mix(std::int16_t* out, std::size_t n);

    bool paused(int channel) const { return channels_[channel].paused; }
    int volume(int channel) const { return channels_[channel].volume; }

private:
    struct Channel {
        const std::int16_t* samples = nullptr;
        std::size_t count = 0;
        std::size_t at = 0;
        int volume = kFullVolume;
        bool playing = false;
        bool loop = false;
        bool paused = false;
        std::uint32_t generation = 0;
    };
    Channel channels_[kChannels];
};

}  // namespace tv
