#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

// Mono 16-bit samples synthesised at start-up. Its length decides how long a source
// playing it counts as playing, with or without a sound device.
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;
    float length() const { return static_cast<float>(samples.size()) / static_cast<float>(sampleRate); }
};

}  // namespace tv
