#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/AudioDevice.hpp"

struct Mix_Chunk;

namespace tv {

class Log;

// The sound card through SDL_mixer: 22050 Hz mono, 32 voices. A voice number names
// one playing of a clip; once its channel was reused for another sound, calls with
// the old number do nothing, so a late stop never silences someone else's sound.
// SDL_mixer is loaded at the first open, not with the program: it brings its codecs'
// libraries along, which no frame before the first sound needs.
class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr int kChannels = 32;
    static constexpr int kRate = 22050;
    static constexpr int kFullVolume = 128;  // SDL_mixer's MIX_MAX_VOLUME

    // Null (after a warning) when SDL_mixer or a sound card is missing; the game then
    // runs silent.
    static std::unique_ptr<SdlAudioDevice> open(Log* log = nullptr);
    // Loads SDL_mixer on a thread of its own, once; an open meanwhile waits for it.
    static void preload();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int start(const AudioClip& clip, bool loop, float gain) override;
    void setGain(int voice, float gain) override;
    void setPaused(int voice, bool paused) override;
    void stop(int voice) override;

    // The channel a voice still plays on, or -1 when it is over.
    int channelOf(int voice) const;
    // A channel's state as SDL_mixer holds it.
    bool channelPaused(int channel) const;
    int channelVolume(int channel) const;

    struct Mixer;  // SDL_mixer's functions, as loaded

private:
    explicit SdlAudioDevice(const Mixer& mix) : mix_(mix) {}
    struct Chunk {
        Mix_Chunk* chunk = nullptr;
        std::vector<std::uint8_t> converted;  // only for clips at another sample rate
    };
    Mix_Chunk* chunkFor(const AudioClip& clip);

    const Mixer& mix_;
    std::unordered_map<const AudioClip*, Chunk> chunks_;
    std::uint32_t generation_[kChannels] = {};
};

}  // namespace tv
