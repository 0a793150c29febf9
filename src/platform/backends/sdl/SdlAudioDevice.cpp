#include "backends/sdl/SdlAudioDevice.hpp"

#include <SDL.h>
#include <SDL_loadso.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>

#include "audio/AudioClip.hpp"
#include "world/Log.hpp"

namespace tv {

// The few SDL_mixer functions the device calls, looked up once in the library.
struct SdlAudioDevice::Mixer {
    decltype(&::Mix_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&::Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&::Mix_CloseAudio) closeAudio = nullptr;
    decltype(&::Mix_QuickLoad_RAW) quickLoadRaw = nullptr;
    decltype(&::Mix_FreeChunk) freeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) playChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) haltChannel = nullptr;
    decltype(&::Mix_Volume) volume = nullptr;
    decltype(&::Mix_Playing) playing = nullptr;
    decltype(&::Mix_Paused) paused = nullptr;
    decltype(&::Mix_Pause) pause = nullptr;
    decltype(&::Mix_Resume) resume = nullptr;
};

namespace {

// SDL_mixer 2's name on every Linux system; kept loaded to the end, as its audio
// thread may run until the program exits.
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// The functions, or null with the reason in why.
const SdlAudioDevice::Mixer* loadMixer(std::string& why) {
    static SdlAudioDevice::Mixer mixer;
    static std::string failure;
    static const bool loaded = [] {
        void* object = SDL_LoadObject(kMixerLibrary);
        if (!object) {
            failure = std::string("cannot load ") + kMixerLibrary + ": " + SDL_GetError() +
                      "; install SDL2_mixer (Debian: libsdl2-mixer-2.0-0) for sound";
            return false;
        }
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(object, name));
            all = all && fn != nullptr;
        };
        find(mixer.openAudioDevice, "Mix_OpenAudioDevice");
        find(mixer.allocateChannels, "Mix_AllocateChannels");
        find(mixer.closeAudio, "Mix_CloseAudio");
        find(mixer.quickLoadRaw, "Mix_QuickLoad_RAW");
        find(mixer.freeChunk, "Mix_FreeChunk");
        find(mixer.playChannelTimed, "Mix_PlayChannelTimed");
        find(mixer.haltChannel, "Mix_HaltChannel");
        find(mixer.volume, "Mix_Volume");
        find(mixer.playing, "Mix_Playing");
        find(mixer.paused, "Mix_Paused");
        find(mixer.pause, "Mix_Pause");
        find(mixer.resume, "Mix_Resume");
        if (!all) {
            failure =
                std::string(kMixerLibrary) + " lacks functions this game needs; install SDL2_mixer 2.0.2 or newer";
            SDL_UnloadObject(object);
        }
        return all;
    }();
    if (!loaded) why = failure;
    return loaded ? &mixer : nullptr;
}

// The thread that loads SDL_mixer ahead of the first sound, waited for at exit.
struct Preloader {
    std::thread thread;
    ~Preloader() {
        if (thread.joinable()) thread.join();
    }
};

Preloader& preloader() {
    static Preloader p;
    return p;
}

// A voice is its channel plus how many times that channel was started.
constexpr int kGenerationLimit = (1 << 25);

int voiceOf(int channel, std::uint32_t generation) {
    return static_cast<int>(generation % kGenerationLimit) * SdlAudioDevice::kChannels + channel;
}

int mixVolume(float gain) {
    return static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * SdlAudioDevice::kFullVolume + 0.5f);
}

}  // namespace

void SdlAudioDevice::preload() {
    Preloader& p = preloader();
    if (p.thread.joinable()) return;
    // Loading it (its codecs' libraries with it) takes longer than a frame.
    p.thread = std::thread([] {
        std::string ignored;  // an open that fails says why
        loadMixer(ignored);
    });
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Log* log) {
    auto warn = [log](const std::string& why) {
        const std::string msg = "no sound (" + why + "); the game runs silent";
        if (log)
            log->warn(msg);
        else
            std::fprintf(stderr, "tolvane: warning: %s\n", msg.c_str());
    };
    std::string why;
    const Mixer* mix = loadMixer(why);
    if (!mix) {
        warn(why);
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warn(std::string("cannot start SDL audio: ") + SDL_GetError());
        return nullptr;
    }
    // No allowed changes: SDL converts to whatever the card wants, so the clips' raw
    // samples can be played as they are.
    if (mix->openAudioDevice(kRate, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
        warn(std::string("cannot open the audio device: ") + SDL_GetError());
        // Left started: quitting it after a failed open blocks about 100 ms where there
        // is no sound card, and this is the frame of the first sound. SDL_Quit at the
        // program's end stops it.
        return nullptr;
    }
    mix->allocateChannels(kChannels);
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(*mix));
}

SdlAudioDevice::~SdlAudioDevice() {
    mix_.haltChannel(-1);
    for (auto& [clip, c] : chunks_) mix_.freeChunk(c.chunk);
    mix_.closeAudio();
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
        c.chunk = mix_.quickLoadRaw(bytes, len);
    }
    Mix_Chunk* out = c.chunk;
    chunks_.emplace(&clip, std::move(c));
    return out;
}

int SdlAudioDevice::start(const AudioClip& clip, bool loop, float gain) {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return -1;
    const int ch = mix_.playChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (ch < 0 || ch >= kChannels) return -1;  // every voice is busy
    mix_.volume(ch, mixVolume(gain));
    return voiceOf(ch, ++generation_[ch]);
}

int SdlAudioDevice::channelOf(int voice) const {
    if (voice < 0) return -1;
    const int ch = voice % kChannels;
    if (voiceOf(ch, generation_[ch]) != voice) return -1;
    return mix_.playing(ch) ? ch : -1;
}

bool SdlAudioDevice::channelPaused(int channel) const { return mix_.paused(channel) != 0; }

int SdlAudioDevice::channelVolume(int channel) const { return mix_.volume(channel, -1); }

void SdlAudioDevice::setGain(int voice, float gain) {
    const int ch = channelOf(voice);
    if (ch >= 0) mix_.volume(ch, mixVolume(gain));
}

void SdlAudioDevice::setPaused(int voice, bool paused) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    if (paused && !mix_.paused(ch))
        mix_.pause(ch);
    else if (!paused && mix_.paused(ch))
        mix_.resume(ch);
}

void SdlAudioDevice::stop(int voice) {
    const int ch = channelOf(voice);
    if (ch >= 0) mix_.haltChannel(ch);
}

}  // namespace tv
