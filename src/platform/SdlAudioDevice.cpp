#include "SdlAudioDevice.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "AudioClip.hpp"
#include "Log.hpp"

namespace tv {

namespace {

// A voice is its channel plus how many times that channel was started.
constexpr int kGenerationLimit = (1 << 25);

int voiceOf(int channel, std::uint32_t generation) {
    return static_cast<int>(generation % kGenerationLimit) * SdlAudioDevice::kChannels + channel;
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Log* log) {
    auto warn = [log](const std::string& why) {
        const std::string msg = "no sound (" + why + "); the game runs silent";
        if (log)
            log->warn(msg);
        else
            std::fprintf(stderr, "tolvane: warning: %s\n", msg.c_str());
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warn(std::string("cannot start SDL audio: ") + SDL_GetError());
        return nullptr;
    }
    // No allowed changes: SDL converts to whatever the card wants, so the clips' raw
    // samples can be played as they are.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
        warn(std::string("cannot open the audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : chunks_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::chunkFor(const AudioClip& clip) {
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) return it->second.chunk;
    Chunk c;
    const std::vector<std::int16_t>& samples = clip.pcm();  // a deferred clip is made here, on its first play
    if (!samples.empty()) {
        // SDL_mixer only reads the bytes; the clip outlives the chunk.
        auto* bytes = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(samples.data()));
        Uint32 len = static_cast<Uint32>(samples.size() * sizeof(std::int16_t));
        if (clip.sampleRate != kRate && clip.sampleRate > 0) {
            SDL_AudioCVT cvt;
            if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, AUDIO_S16SYS, 1, kRate) > 0) {
                cvt.len = static_cast<int>(len);
                c.converted.resize(static_cast<std::size_t>(cvt.len) * static_cast<std::size_t>(cvt.len_mult));
                std::copy(bytes, bytes + len, c.converted.begin());
                cvt.buf = c.converted.data();
                if (SDL_ConvertAudio(&cvt) == 0) {
                    c.converted.resize(static_cast<std::size_t>(cvt.len_cvt));
                    bytes = c.converted.data();
                    len = static_cast<Uint32>(c.converted.size());
                }
            }
        }
        c.chunk = Mix_QuickLoad_RAW(bytes, len);
    }
    Mix_Chunk* out = c.chunk;
    chunks_.emplace(&clip, std::move(c));
    return out;
}

int SdlAudioDevice::start(const AudioClip& clip, bool loop, float gain) {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return -1;
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return -1;  // every voice is busy
    Mix_Volume(ch, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    return voiceOf(ch, ++generation_[ch]);
}

int SdlAudioDevice::channelOf(int voice) const {
    if (voice < 0) return -1;
    const int ch = voice % kChannels;
    if (voiceOf(ch, generation_[ch]) != voice) return -1;
    return Mix_Playing(ch) ? ch : -1;
}

void SdlAudioDevice::setGain(int voice, float gain) {
    const int ch = channelOf(voice);
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

void SdlAudioDevice::setPaused(int voice, bool paused) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    if (paused && !Mix_Paused(ch))
        Mix_Pause(ch);
    else if (!paused && Mix_Paused(ch))
        Mix_Resume(ch);
}

void SdlAudioDevice::stop(int voice) {
    const int ch = channelOf(voice);
    if (ch >= 0) Mix_HaltChannel(ch);
}

}  // namespace tv
