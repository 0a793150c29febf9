#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AudioDevice.hpp"

struct Mix_Chunk;

namespace tv {

class Log;

// The sound card through SDL_mixer: 22050 Hz mono, 32 voices. A voice number names
// one playing of a clip; once its channel was reused for another sound, calls with
// the old number do nothing, so a late stop never silences someone else's sound.
class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr int kChannels = 32;
    static constexpr int kRate = 22050;

    // Null (after a warning) when there is no sound card; the game then runs silent.
    static std::unique_ptr<SdlAudioDevice> open(Log* log = nullptr);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int start(const AudioClip& clip, bool loop, float gain) override;
    void setGain(int voice, float gain) override;
    void setPaused(int voice, bool paused) override;
    void stop(int voice) override;

    // The channel a voice still plays on, or -1 when it is over.
    int channelOf(int voice) const;

private:
    SdlAudioDevice() = default;
    struct Chunk {
        Mix_Chunk* chunk = nullptr;
        std::vector<std::uint8_t> converted;  // only for clips at another sample rate
    };
    Mix_Chunk* chunkFor(const AudioClip& clip);

    std::unordered_map<const AudioClip*, Chunk> chunks_;
    std::uint32_t generation_[kChannels] = {};
};

}  // namespace tv
