/*
 * Forwards calls to a device that the first start() opens.
 */
#include "audio/DeferredAudioDevice.hpp"

namespace tv {

int DeferredAudioDevice::start(const AudioClip& clip, bool loop, float gain) {
    if (open_) {
        device_ = open_();
        // Cleared even if the open gave null, so later starts return -1 without another try.
        open_ = nullptr;
        prepare_ = nullptr;
    }
    return device_ ? device_->start(clip, loop, gain) : -1;
}

void DeferredAudioDevice::prepare() {
    if (device_) {
        device_->prepare();
    } else if (prepare_) {
        // Emptied before the call, so a prepare() made from inside the preparer finds nothing to
        // run again.
        Preparer p = std::move(prepare_);
        prepare_ = nullptr;
        p();
    }
}

void DeferredAudioDevice::setGain(int voice, float gain) {
    if (device_) device_->setGain(voice, gain);
}

void DeferredAudioDevice::setPaused(int voice, bool paused) {
    if (device_) device_->setPaused(voice, paused);
}

void DeferredAudioDevice::stop(int voice) {
    if (device_) device_->stop(voice);
}

}  // namespace tv
