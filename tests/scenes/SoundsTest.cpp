#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/world/Engine.hpp"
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
        std::vector<std::int16_t> made;
        if (clip->isStepped())
            while (!clip->later.step(made)) {
            }
        else
            made = clip->later.make();
        EXPECT_EQ(made.size(), clip->sampleCount()) << name;
    }
}

struct CountingDevice : tv::AudioDevice {
    int start(const tv::AudioClip& clip, bool, float) override {
        started.push_back(&clip);
        return static_cast<int>(started.size());
    }
    void setGain(int, float) override {}
    void setPaused(int, bool) override {}
    void stop(int) override {}
    void prepare() override { ++prepares; }
    int prepares = 0;
    std::vector<const tv::AudioClip*> started;
};

// The music loop takes longer to make than a frame may: it is made a piece a frame
// from its first play on and reaches the card once whole, while an effect is heard at once.
TEST(Sounds, TheMusicLoopIsMadeOverSeveralFramesThenHeardWhileEffectsStartAtOnce) {
    tv::Engine engine;
    Sounds::install(engine);
    CountingDevice device;
    engine.audio().setDevice(&device);
    const tv::AudioClip* music = Sounds::get(engine, "music");
    auto& loop = engine.world().create("music").add<tv::AudioSource>(music);
    loop.loop = true;
    auto& click = engine.world().create("click").add<tv::AudioSource>(Sounds::get(engine, "click"));
    loop.play();
    click.play();
    engine.runFrame(1.0 / 60);
    ASSERT_EQ(device.started.size(), 1u);
    EXPECT_EQ(device.started[0], click.clip);
    EXPECT_FALSE(music->ready());
    EXPECT_GT(device.prepares, 0) << "the card is told a sound is coming while the loop is made";
    int frames = 1;
    while (!music->ready() && frames < 10000) {
        engine.runFrame(1.0 / 60);
        ++frames;
    }
    EXPECT_GT(frames, 2);
    ASSERT_EQ(device.started.size(), 2u);
    EXPECT_EQ(device.started[1], music);
    EXPECT_EQ(music->pcm().size(), music->sampleCount());
    EXPECT_TRUE(loop.isPlaying());
    engine.audio().setDevice(nullptr);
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
