/*
 * Keeps the playback state as flags, a playhead and a play count, without calling a device.
 */
#include "audio/AudioSource.hpp"

#include "world/Engine.hpp"

namespace tv {

AudioSource::~AudioSource() { engine().audio().release(*this); }

void AudioSource::play() {
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    playhead_ = 0;
    // Replaying a sound already playing changes neither flag; the count shows it.
    ++playCount_;
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    playhead_ = 0;
}

}  // namespace tv
