#pragma once
#include <deque>
#include <string_view>

#include "audio/AudioClip.hpp"

namespace tv {

// Every sound of the game, listed at start-up (a deferred clip makes its samples later).
class ClipLibrary {
public:
    const AudioClip* add(AudioClip clip) {
        clips_.push_back(std::move(clip));
        return &clips_.back();
    }
    const AudioClip* find(std::string_view name) const {
        for (const auto& c : clips_)
            if (c.name == name) return &c;
        return nullptr;
    }
    std::size_t size() const { return clips_.size(); }

private:
    std::deque<AudioClip> clips_;  // stable addresses
};

}  // namespace tv
