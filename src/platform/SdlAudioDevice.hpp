#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AudioDevice.hpp"
#include "VoiceMixer.hpp"

namespace tv {

class Log;

// The sound card through SDL's own audio: 22050 Hz mono, 32 voices mixed by a
// VoiceMixer on SDL's audio thread (SDL converts to whatever the card wants). A voice
// number names one playing of a clip, as the mixer says.
class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr int kChannels = VoiceMixer::kChannels;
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
    // A channel's state as the mixer holds it.
    bool channelPaused(int channel) const;
    int channelVolume(int channel) const;

private:
    explicit SdlAudioDevice(std::uint32_t device) : device_(device) {}
    // The samples as the device plays them: the clip's own, or converted from another rate.
    struct Samples {
        const std::int16_t* data = nullptr;
        std::size_t count = 0;
    };
    Samples samplesFor(const AudioClip& clip);
    static void fill(void* self, std::uint8_t* stream, int len);

    struct Lock;
    std::uint32_t device_;
    VoiceMixer mixer_;
    std::unordered_map<const AudioClip*, std::vector<std::int16_t>> converted_;  // clips at another rate
};

}  // namespace tv
