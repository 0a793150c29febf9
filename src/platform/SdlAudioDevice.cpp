/*
 * Plays clips through SDL by letting its audio callback pull samples from a mixer. Once open has
 * started the device, fill runs on SDL's audio thread while the game's calls change the same mixer
 * under Lock. start first gets the clip's samples at the device's rate, converting them and
 * keeping the result when the clip was made at another. What the mixer receives is a bare pointer
 * into the clip or into that cache.
 */
#include "SdlAudioDevice.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "AudioClip.hpp"
#include "Log.hpp"

namespace tv {

// The mixer's state is shared with SDL's audio thread.
struct SdlAudioDevice::Lock {
    explicit Lock(const SdlAudioDevice& d) : id(d.device_) { SDL_LockAudioDevice(id); }
    ~Lock() { SDL_UnlockAudioDevice(id); }
    SDL_AudioDeviceID id;
};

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
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // At 22050 Hz, 512 samples are about 23 ms of sound per callback.
    want.samples = 512;
    want.callback = [](void* self, Uint8* stream, int len) { fill(self, stream, len); };
    // No allowed changes: SDL converts to whatever the card wants, so the mixer works
    // in the clips' own format.
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(0));
    // The callback receives this address, so the object has to exist before the device is opened,
    // with 0 as its id until then.
    want.userdata = device.get();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        warn(std::string("cannot open the audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->device_ = id;
    // SDL opens a device paused. The id is stored before this call, since Lock needs it as soon as
    // the callback can run.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    // Closed in the destructor's body, while mixer_ still exists, because the callback reads it.
    SDL_CloseAudioDevice(device_);  // waits for the audio thread to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::fill(void* self, std::uint8_t* stream, int len) {
    // len counts bytes: 1024 of them are 512 samples.
    static_cast<SdlAudioDevice*>(self)->mixer_.mix(reinterpret_cast<std::int16_t*>(stream),
                                                   static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

SdlAudioDevice::Samples SdlAudioDevice::samplesFor(const AudioClip& clip) {
    const std::vector<std::int16_t>& samples = clip.pcm();  // a deferred clip is made here, on its first play
    if (clip.sampleRate == kRate || clip.sampleRate <= 0 || samples.empty()) return {samples.data(), samples.size()};
    // Keyed by the clip's address, so a clip is converted once. The map's elements do not move
    // when it grows, so pointers given out earlier stay valid.
    auto it = converted_.find(&clip);
    if (it == converted_.end()) {
        std::vector<std::int16_t> out;
        SDL_AudioCVT cvt;
        // A result of 0 means no conversion is needed and a negative one an error; both take the
        // clip's samples as they are.
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, AUDIO_S16SYS, 1, kRate) > 0) {
            const std::size_t bytes = samples.size() * sizeof(std::int16_t);
            cvt.len = static_cast<int>(bytes);
            // SDL converts in place, so the buffer needs room for the growth: 1000 samples are
            // 2000 bytes, and with a len_mult of 2 they get 4000 bytes, or 2000 samples.
            out.resize((bytes * static_cast<std::size_t>(cvt.len_mult) + 1) / sizeof(std::int16_t));
            std::copy(samples.begin(), samples.end(), out.begin());
            cvt.buf = reinterpret_cast<Uint8*>(out.data());
            // len_cvt is the byte count really produced, which can be less than the room reserved;
            // the unused tail is cut so it is not played.
            if (SDL_ConvertAudio(&cvt) == 0)
                out.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
            else
                out = samples;
        } else {
            out = samples;
        }
        it = converted_.emplace(&clip, std::move(out)).first;
    }
    return {it->second.data(), it->second.size()};
}

int SdlAudioDevice::start(const AudioClip& clip, bool loop, float gain) {
    // Done before locking, so a long conversion does not hold up the audio thread. Lock does not
    // guard converted_, so calls to start must not overlap.
    const Samples s = samplesFor(clip);
    const Lock lock(*this);
    return mixer_.start(s.data, s.count, loop, gain);
}

int SdlAudioDevice::channelOf(int voice) const {
    // The answer can be out of date once the lock is released, as the audio thread goes on mixing.
    const Lock lock(*this);
    return mixer_.channelOf(voice);
}

bool SdlAudioDevice::channelPaused(int channel) const {
    const Lock lock(*this);
    return mixer_.paused(channel);
}

int SdlAudioDevice::channelVolume(int channel) const {
    const Lock lock(*this);
    return mixer_.volume(channel);
}

void SdlAudioDevice::setGain(int voice, float gain) {
    const Lock lock(*this);
    mixer_.setGain(voice, gain);
}

void SdlAudioDevice::setPaused(int voice, bool paused) {
    const Lock lock(*this);
    mixer_.setPaused(voice, paused);
}

void SdlAudioDevice::stop(int voice) {
    const Lock lock(*this);
    mixer_.stop(voice);
}

}  // namespace tv
