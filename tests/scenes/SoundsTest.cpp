#include <gtest/gtest.h>

#include "platform/AudioSource.hpp"
#include "platform/Engine.hpp"
#include "scenes/Sounds.hpp"

namespace {

using tolvane::Sounds;

const char* const kNames[] = {"click", "success", "hitSide", "hitTop", "loser", "cheer", "newBest", "music"};

// The length is promised before any sample exists; the samples made later must keep
// that promise, or a sound would be cut short or outlast its source's playing.
TEST(Sounds, EachClipMakesExactlyTheSamplesItsLengthPromised) {
    tv::Engine engine;
    Sounds::install(engine);
    for (const char* name : kNames) {
        const tv::AudioClip* clip = Sounds::get(engine, name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_FALSE(clip->ready()) << name << " was synthesised at install";
        EXPECT_GT(clip->length(), 0.05f) << name;
        EXPECT_EQ(clip->later.make().size(), clip->sampleCount()) << name;
    }
}

// Without a sound card nothing is ever synthesised, yet a source still plays for the
// clip's length, because game rules wait for sounds to end.
TEST(Sounds, APlayedClipRunsItsLengthWithoutBeingMadeWhenThereIsNoDevice) {
    tv::Engine engine;
    Sounds::install(engine);
    const tv::AudioClip* loser = Sounds::get(engine, "loser");  // 1.4 s
    auto& source = engine.world().create("speaker").add<tv::AudioSource>(loser);
    source.play();
    for (int i = 0; i < 13; ++i) engine.runFrame(0.1);
    EXPECT_TRUE(source.isPlaying());
    for (int i = 0; i < 2; ++i) engine.runFrame(0.1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(loser->ready());
}

}  // namespace
