#pragma once
#include <string>

#include "world/Component.hpp"

namespace tv {

struct AudioClip;

// Plays one clip at a time. Whether it is playing follows the clip's length in
// unscaled time; the global audio pause holds it (it still counts as playing) unless
// it ignores that pause.
class AudioSource : public Component {
public:
    AudioSource() = default;
    explicit AudioSource(const AudioClip* c, std::string group = "Effects") : clip(c), mixerGroup(std::move(group)) {}
    ~AudioSource() override;

    const AudioClip* clip = nullptr;
    float volume = 1.0f;
    bool loop = false;
    bool ignoreListenerPause = false;
    // A click that leaves the scene at once is still heard: the sound plays out
    // after its source is gone.
    bool finishAfterDestroy = false;
    std::string mixerGroup = "Effects";

    void play();
    void pause();
    void unPause();
    void stop();
    bool isPlaying() const { return playing_ && !paused_; }

    // Audio system side.
    bool paused() const { return paused_; }
    int voice = -1;
    std::uint32_t playCount() const { return playCount_; }

private:
    friend class Audio;
    bool playing_ = false;
    bool paused_ = false;
    float playhead_ = 0;
    std::uint32_t playCount_ = 0;  // bumps on every play(), so the device restarts
    std::uint32_t deviceSeen_ = 0;
};

}  // namespace tv
