#include "audio/Synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tv::synth {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kAttack = 0.004f;   // seconds: long enough to stop a click
constexpr float kRelease = 0.012f;  // seconds
constexpr float kKnee = 0.8f;       // the soft clip leaves quieter samples untouched

// Linear below the knee, then a tanh shoulder that approaches full scale smoothly.
float softClip(float v) {
    const float m = std::fabs(v);
    if (m <= kKnee) return v;
    const float room = 1.0f - kKnee;
    const float out = kKnee + room * std::tanh((m - kKnee) / room);
    return v < 0 ? -out : out;
}

std::int16_t toSample(float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(softClip(v), -1.0f, 1.0f) * 32767.0f));
}

// A small deterministic generator so a clip sounds the same on every run.
struct Noise {
    std::uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

float wave(Wave w, float phase) {
    const float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(kTwoPi * p);
        case Wave::Square:
            return p < 0.5f ? 1.0f : -1.0f;
        case Wave::Triangle:
            return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case Wave::Saw:
            return 2.0f * p - 1.0f;
        case Wave::Noise:
            return 0.0f;  // handled by the caller
    }
    return 0.0f;
}

// Calls out(index, value) for each sample of the note that falls inside [0, count).
template <class Out>
void renderNote(const Note& n, int sampleRate, std::size_t count, Out&& out) {
    if (!(n.duration > 0) || !(n.gain > 0) || sampleRate <= 0) return;
    const float sr = static_cast<float>(sampleRate);
    const long first = std::lround(n.start * sr);
    const long length = std::lround(n.duration * sr);
    const float attack = std::min(kAttack, n.duration * 0.25f) * sr;
    const float release = std::min(kRelease, n.duration * 0.25f) * sr;
    // Pitch slides evenly in musical terms (geometrically) when both ends are real pitches.
    const bool geometric = n.freq > 0 && n.freqEnd > 0;
    const float ratio = geometric ? n.freqEnd / n.freq : 1.0f;
    Noise noise{0x9E3779B9u ^ static_cast<std::uint32_t>(n.freq * 131.0f + n.start * 7919.0f + 1.0f)};
    float held = noise.next(), target = noise.next();
    double phase = 0;
    for (long i = 0; i < length; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(length);
        const float f = geometric ? n.freq * std::pow(ratio, t) : n.freq + (n.freqEnd - n.freq) * t;
        float v;
        if (n.wave == Wave::Noise) {
            // Noise takes a new random level freq times a second and glides between
            // levels, so freq sets how bright the hiss is.
            const double frac = phase - std::floor(phase);
            v = held + (target - held) * static_cast<float>(frac);
        } else {
            v = wave(n.wave, static_cast<float>(phase - std::floor(phase)));
        }
        const double before = std::floor(phase);
        phase += static_cast<double>(f) / sr;
        if (n.wave == Wave::Noise && std::floor(phase) != before) {
            held = target;
            target = noise.next();
        }
        float env = 1.0f;
        const float fi = static_cast<float>(i), left = static_cast<float>(length - 1 - i);
        if (fi < attack) env = fi / attack;
        if (left < release) env = std::min(env, left / release);
        const long at = first + i;
        if (at < 0) continue;
        if (static_cast<std::size_t>(at) >= count) break;
        out(static_cast<std::size_t>(at), v * env * n.gain);
    }
}

}  // namespace

AudioClip render(const char* name, float seconds, std::initializer_list<Note> notes, int sampleRate) {
    AudioClip clip;
    clip.name = name ? name : "";
    clip.sampleRate = sampleRate;
    const long count = std::max(0L, std::lround(seconds * static_cast<float>(sampleRate)));
    std::vector<float> mix(static_cast<std::size_t>(count), 0.0f);
    for (const Note& n : notes) renderNote(n, sampleRate, mix.size(), [&](std::size_t i, float v) { mix[i] += v; });
    clip.samples.resize(mix.size());
    std::transform(mix.begin(), mix.end(), clip.samples.begin(), toSample);
    return clip;
}

// The clip keeps its length; the sum is soft-clipped where the note sounds.
void mixNote(AudioClip& clip, const Note& n) {
    renderNote(n, clip.sampleRate, clip.samples.size(), [&](std::size_t i, float v) {
        clip.samples[i] = toSample(static_cast<float>(clip.samples[i]) / 32767.0f + v);
    });
}

}  // namespace tv::synth
