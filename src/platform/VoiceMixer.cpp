/*
 * Plays clips on a fixed set of channels and adds them into one stream. start() claims a free
 * channel and returns a number made from the channel and its start count; later calls find the
 * channel through channelOf(), which turns away numbers that no longer match. mix() moves unpaused
 * voices forward and frees a channel when its clip ends, unless it loops.
 */
#include "VoiceMixer.hpp"

#include <algorithm>

namespace tv {

namespace {

// A voice is its channel plus how many times that channel was started.
constexpr int kGenerationLimit = (1 << 25);

// Channel 3 on its first start gives 1 * 32 + 3 = 35, and 35 % 32 gives the channel back. The
// limit keeps numbers below 2^30, so they fit an int and stay clear of -1.
int voiceOf(int channel, std::uint32_t generation) {
    return static_cast<int>(generation % kGenerationLimit) * VoiceMixer::kChannels + channel;
}

int volumeOf(float gain) { return static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * VoiceMixer::kFullVolume + 0.5f); }

}  // namespace

int VoiceMixer::start(const std::int16_t* samples, std::size_t count, bool loop, float gain) {
    if (!samples || count == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        Channel& c = channels_[ch];
        if (c.playing) continue;
        c.samples = samples;
        c.count = count;
        c.at = 0;
        c.volume = volumeOf(gain);
        c.playing = true;
        c.loop = loop;
        c.paused = false;
        return voiceOf(ch, ++c.generation);
    }
    return -1;
}

int VoiceMixer::channelOf(int voice) const {
    if (voice < 0) return -1;
    const int ch = voice % kChannels;
    const Channel& c = channels_[ch];
    return voiceOf(ch, c.generation) == voice && c.playing ? ch : -1;
}

void VoiceMixer::setGain(int voice, float gain) {
    if (const int ch = channelOf(voice); ch >= 0) channels_[ch].volume = volumeOf(gain);
}

void VoiceMixer::setPaused(int voice, bool paused) {
    if (const int ch = channelOf(voice); ch >= 0) channels_[ch].paused = paused;
}

void VoiceMixer::stop(int voice) {
    if (const int ch = channelOf(voice); ch >= 0) channels_[ch].playing = false;
}

void VoiceMixer::mix(std::int16_t* out, std::size_t n) {
    std::fill(out, out + n, std::int16_t{0});
    for (Channel& c : channels_) {
        for (std::size_t i = 0; i < n && c.playing && !c.paused;) {
            // Runs to the end of the buffer or of the clip, whichever is nearer, so a short loop
            // can repeat within one call. start() refuses empty clips, so each pass moves forward.
            const std::size_t run = std::min(n - i, c.count - c.at);
            for (std::size_t k = 0; k < run; ++k, ++i) {
                const int sum = out[i] + c.samples[c.at + k] * c.volume / kFullVolume;
                out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
            }
            c.at += run;
            if (c.at == c.count) {
                c.at = 0;
                c.playing = c.loop;
            }
        }
    }
}

}  // namespace tv
