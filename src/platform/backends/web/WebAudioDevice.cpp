/*
 * Plays clips through the page: start uploads a clip's samples on first use and then asks for a
 * voice, and the other calls pass that voice on.
 */
#include "backends/web/WebAudioDevice.hpp"

#include "audio/AudioClip.hpp"

extern "C" {
void tva_buffer(int buffer, const std::int16_t* samples, int count, int rate);
int tva_start(int buffer, int loop, float gain);
void tva_gain(int voice, float gain);
void tva_pause(int voice, int paused);
void tva_stop(int voice);
}

namespace tv {

int WebAudioDevice::start(const AudioClip& clip, bool loop, float gain) {
    // The clip's address is the key. An empty clip leaves its entry at 0, so later starts also end
    // in -1, which the voice calls ignore.
    auto [it, fresh] = buffers_.try_emplace(&clip, 0);
    if (fresh) {
        const auto& pcm = clip.pcm();
        if (pcm.empty()) return -1;
        it->second = nextBuffer_++;
        tva_buffer(it->second, pcm.data(), static_cast<int>(pcm.size()), clip.sampleRate);
    }
    return it->second ? tva_start(it->second, loop ? 1 : 0, gain) : -1;
}

void WebAudioDevice::setGain(int voice, float gain) {
    if (voice >= 0) tva_gain(voice, gain);
}

void WebAudioDevice::setPaused(int voice, bool paused) {
    if (voice >= 0) tva_pause(voice, paused ? 1 : 0);
}

void WebAudioDevice::stop(int voice) {
    if (voice >= 0) tva_stop(voice);
}

}  // namespace tv
