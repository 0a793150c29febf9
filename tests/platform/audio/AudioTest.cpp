#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/world/Engine.hpp"

namespace {

struct Sound : ::testing::Test {
    tv::Engine engine;
    tv::AudioClip clip;  // half a second
    tv::AudioSource* source = nullptr;
    Sound() {
        clip.samples.assign(11025, 0);
        auto& o = engine.world().create("speaker");
        source = &o.add<tv::AudioSource>(&clip);
    }
    void frames(int n, double s = 0.1) {
        for (int i = 0; i < n; ++i) engine.runFrame(s);
    }
};

TEST_F(Sound, PlayingFollowsTheClipLengthInUnscaledTime) {
    engine.setTimeScale(0);  // game time stopped; sounds still run out
    source->play();
    frames(4);
    EXPECT_TRUE(source->isPlaying());
    frames(1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Sound, AHitchLongerThanTheClampStillEndsASoundOnTime) {
    // Game time is clamped to a third of a second; the half-second sound is over all the same.
    source->play();
    frames(1, 0.6);
    EXPECT_LT(engine.deltaTime(), 0.34f);
    EXPECT_FALSE(source->isPlaying());
    source->loop = true;
    source->play();
    frames(1, 3600.25);  // an hour asleep: the loop plays on, a quarter second in
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(Sound, TheGlobalPauseHoldsASourceUnlessItIgnoresThePause) {
    source->play();
    engine.audio().setPaused(true);
    frames(20);
    EXPECT_TRUE(source->isPlaying()) << "held, not finished";
    engine.audio().setPaused(false);
    frames(5);
    EXPECT_FALSE(source->isPlaying());

    source->ignoreListenerPause = true;
    source->play();
    engine.audio().setPaused(true);
    frames(5);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Sound, ALoopingSourcePlaysOnAndPauseStopsIt) {
    source->loop = true;
    source->play();
    frames(50);
    EXPECT_TRUE(source->isPlaying());
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
}

TEST(Mixer, DecibelsFromVolumesAndGainsFromDecibels) {
    EXPECT_EQ(tv::volumeToDecibels(1.0f), 0.0f);
    EXPECT_NEAR(tv::volumeToDecibels(0.75f), -5.7536f, 1e-3);
    EXPECT_TRUE(std::isinf(tv::volumeToDecibels(0.0f)));
    tv::AudioMixer m;
    m.route("Music", {"musicVol", "backMusic"});
    m.setFloat("musicVol", tv::volumeToDecibels(0.5f));
    m.setFloat("backMusic", tv::volumeToDecibels(0.0f));
    EXPECT_EQ(m.groupGain("Music"), 0.0f) << "minus infinity is silence";
    m.setFloat("backMusic", 0.0f);
    // Levels are 20 ln(v) decibels and gains 10^(dB/20), so half volume is about -13.9 dB.
    EXPECT_NEAR(m.groupGain("Music"), std::pow(10.0f, 20.0f * std::log(0.5f) / 20.0f), 1e-6);
    EXPECT_EQ(m.groupGain("Unrouted"), 1.0f);
}

}  // namespace

namespace {

// A stepped clip is made by as many steps as its maker needs, each asked for once.
TEST(AudioClip, ASteppedClipIsMadeStepByStepAndNeverAgain) {
    int calls = 0;
    const tv::AudioClip clip = tv::AudioClip::stepped("loop", 22050, 4, [&](std::vector<std::int16_t>& out) {
        if (++calls < 3) return false;
        out = {1, 2, 3};
        return true;
    });
    EXPECT_FALSE(clip.advance());
    EXPECT_FALSE(clip.advance());
    EXPECT_FALSE(clip.ready());
    EXPECT_TRUE(clip.advance());
    EXPECT_TRUE(clip.ready());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clip.pcm(), (std::vector<std::int16_t>{1, 2, 3, 0}));  // the promised length
    EXPECT_TRUE(clip.advance());
    EXPECT_EQ(calls, 3);
}

}  // namespace
