#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

// Mono 16-bit samples made in code. Its length decides how long a source playing it
// counts as playing, with or without a sound device, so the length is known at once;
// the samples of a deferred clip are made the first time a device asks for them, so a
// start-up pays only for the sounds it plays.
struct AudioClip {
    using Generator = std::function<std::vector<std::int16_t>()>;
    // Does one piece of a clip's making and says whether out now holds every sample.
    using Stepper = std::function<bool(std::vector<std::int16_t>& out)>;

    std::string name;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;  // a clip made at once

    // A clip of `count` samples that `make` fills on first use (on the game's thread).
    static AudioClip deferred(std::string name, int sampleRate, std::size_t count, Generator make) {
        AudioClip c;
        c.name = std::move(name);
        c.sampleRate = sampleRate;
        c.later.count = count;
        c.later.make = std::move(make);
        c.later.pending = true;
        return c;
    }

    // A clip too long to make in one frame (a music loop): made a piece at a time by
    // advance(), from the frames in which it is wanted, before it is heard.
    static AudioClip stepped(std::string name, int sampleRate, std::size_t count, Stepper step) {
        AudioClip c = deferred(std::move(name), sampleRate, count, nullptr);
        c.later.step = std::move(step);
        return c;
    }

    std::size_t sampleCount() const { return later.count ? later.count : samples.size(); }
    float length() const { return static_cast<float>(sampleCount()) / static_cast<float>(sampleRate); }
    bool ready() const { return !later.pending; }
    bool isStepped() const { return static_cast<bool>(later.step); }

    // One more piece of a stepped clip (all of a deferred one); true once it is ready.
    bool advance() const {
        if (!later.pending) return true;
        if (!later.step) {
            pcm();
            return true;
        }
        if (!later.step(later.made)) return false;
        made();
        return true;
    }

    // The samples, made now if they were deferred. Exactly sampleCount() of them, so the
    // sound heard always ends when the source stops counting as playing.
    const std::vector<std::int16_t>& pcm() const {
        if (later.pending) {
            if (later.step) {
                while (!later.step(later.made)) {
                }
            } else {
                later.made = later.make();
            }
            made();
        }
        return later.count ? later.made : samples;
    }

    // The samples are all there: the makers go.
    void made() const {
        later.made.resize(later.count);
        later.make = nullptr;
        later.step = nullptr;
        later.pending = false;
    }

    // A deferred clip's state, kept by deferred() and pcm(); a clip made at once leaves
    // it empty (and stays a plain aggregate).
    struct Later {
        std::size_t count = 0;
        Generator make;
        Stepper step;
        std::vector<std::int16_t> made;
        bool pending = false;
    };
    mutable Later later{};
};

}  // namespace tv
