#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/audio/Synth.hpp"

namespace {

using tv::AudioClip;
using tv::synth::Note;
using tv::synth::Wave;

constexpr int kRate = 22050;

float level(const AudioClip& c, std::size_t i) { return static_cast<float>(c.samples[i]) / 32767.0f; }

float rms(const AudioClip& c, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(level(c, i)) * level(c, i);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

// Rising zero crossings per second over [from, to) seconds.
float pitch(const AudioClip& c, float from, float to) {
    const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
    int rising = 0;
    for (std::size_t i = a + 1; i < b; ++i) rising += c.samples[i - 1] < 0 && c.samples[i] >= 0;
    return static_cast<float>(rising) / (to - from);
}

TEST(Synth, ClipHasTheAskedLengthAndName) {
    const AudioClip c = tv::synth::render("beep", 0.75f, {{0.1f, 0.2f, 440, 440, 0.5f}});
    EXPECT_EQ(c.name, "beep");
    EXPECT_EQ(c.sampleRate, kRate);
    EXPECT_EQ(c.samples.size(), 16538u);  // 0.75 s rounded to a sample
    EXPECT_NEAR(c.length(), 0.75f, 1e-4f);
    // Silence around the note: nothing before it starts, nothing after it ends.
    for (std::size_t i = 0; i < 2205; ++i) ASSERT_EQ(c.samples[i], 0) << i;
    for (std::size_t i = 6615; i < c.samples.size(); ++i) ASSERT_EQ(c.samples[i], 0) << i;
    EXPECT_GT(rms(c, 2205, 6615), 0.3f);
}

// Each wave at gain 0.6 has the loudness its shape gives it.
TEST(Synth, WavesHaveTheirShapesLoudness) {
    struct Case {
        Wave wave;
        const char* name;
        float rmsPerGain;
    };
    const Case cases[] = {
        {Wave::Sine, "sine", 1 / std::sqrt(2.0f)},
        {Wave::Square, "square", 1.0f},
        {Wave::Triangle, "triangle", 1 / std::sqrt(3.0f)},
        {Wave::Saw, "saw", 1 / std::sqrt(3.0f)},
    };
    for (const Case& k : cases) {
        const AudioClip c = tv::synth::render("w", 0.5f, {{0, 0.5f, 300, 300, 0.6f, k.wave}});
        EXPECT_NEAR(rms(c, 1000, 10000), 0.6f * k.rmsPerGain, 0.02f) << k.name;
        EXPECT_NEAR(pitch(c, 0.05f, 0.45f), 300, 8) << k.name;
    }
    const AudioClip noise = tv::synth::render("n", 0.5f, {{0, 0.5f, 8000, 8000, 0.6f, Wave::Noise}});
    EXPECT_GT(rms(noise, 1000, 10000), 0.1f);
    EXPECT_EQ(noise.samples, tv::synth::render("n", 0.5f, {{0, 0.5f, 8000, 8000, 0.6f, Wave::Noise}}).samples)
        << "the same notes always make the same clip";
}

TEST(Synth, PitchSlidesFromFreqToFreqEnd) {
    const AudioClip up = tv::synth::render("up", 1.0f, {{0, 1.0f, 200, 800, 0.5f}});
    EXPECT_NEAR(pitch(up, 0.0f, 0.1f), 200, 30);
    EXPECT_NEAR(pitch(up, 0.9f, 1.0f), 800, 80);
    EXPECT_GT(pitch(up, 0.45f, 0.55f), 300);
    EXPECT_LT(pitch(up, 0.45f, 0.55f), 500);
    const AudioClip down = tv::synth::render("down", 1.0f, {{0, 1.0f, 800, 200, 0.5f}});
    EXPECT_NEAR(pitch(down, 0.0f, 0.1f), 800, 80);
    EXPECT_NEAR(pitch(down, 0.9f, 1.0f), 200, 30);
}

// No sample jumps further than a smooth sine's steepest step: the ramps keep note
// starts and ends from clicking. A triangle starts at its trough and neither note
// ends on a whole number of periods, so without ramps both would jump.
TEST(Synth, NotesStartAndEndWithoutAClick) {
    const float gain = 0.8f, f = 450;
    const AudioClip c = tv::synth::render(
        "c", 0.5f, {{0.1f, 0.2013f, f, f, gain, Wave::Triangle}, {0.35f, 0.1007f, f, f, gain, Wave::Sine}});
    const float steepestSine = gain * 2 * 3.14159f * f / kRate;
    float worst = 0;
    for (std::size_t i = 1; i < c.samples.size(); ++i)
        worst = std::max(worst, std::fabs(level(c, i) - level(c, i - 1)));
    EXPECT_LE(worst, steepestSine * 1.2f);
}

TEST(Synth, LoudMixesSoftClipWithoutWrapping) {
    // Three full-scale squares in phase sum to three times full scale.
    const Note n{0, 0.2f, 100, 100, 1.0f, Wave::Square};
    const AudioClip c = tv::synth::render("loud", 0.2f, {n, n, n});
    // The second period (samples 221 to 441) is past the attack ramp.
    for (std::size_t i = 230; i < 320; ++i) ASSERT_GT(c.samples[i], 30000) << "positive half, sample " << i;
    for (std::size_t i = 340; i < 430; ++i) ASSERT_LT(c.samples[i], -30000) << "negative half, sample " << i;
    // A quiet note passes through untouched.
    const AudioClip quiet = tv::synth::render("quiet", 0.2f, {{0, 0.2f, 100, 100, 0.5f, Wave::Square}});
    EXPECT_NEAR(level(quiet, 100), 0.5f, 0.001f);
}

TEST(Synth, MixNoteAddsToAClipAndKeepsItsLength) {
    const Note a{0.0f, 0.3f, 330, 330, 0.3f}, b{0.2f, 0.5f, 550, 550, 0.3f, Wave::Triangle};
    AudioClip mixed = tv::synth::render("m", 0.4f, {a});
    tv::synth::mixNote(mixed, b);  // runs past the end: cut off there
    const AudioClip together = tv::synth::render("m", 0.4f, {a, b});
    ASSERT_EQ(mixed.samples.size(), together.samples.size());
    int worst = 0;
    for (std::size_t i = 0; i < mixed.samples.size(); ++i)
        worst = std::max(worst, std::abs(mixed.samples[i] - together.samples[i]));
    EXPECT_LE(worst, 1) << "only rounding differs";
    EXPECT_GT(rms(mixed, 6615, 8800), 0.15f) << "the second note is in";
}

}  // namespace
