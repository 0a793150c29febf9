/*
 * Checks the mixing of 16-bit voices into a caller's buffer: volume, clipping, looping, pausing
 * and the handing out of channels. Starting a voice returns a handle, and channelOf turns that
 * handle into a channel number, or a negative one once the voice has ended. Each mix moves the
 * playing voices forward, so successive calls within a test continue from where the last one
 * stopped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/VoiceMixer.hpp"

namespace {

using tv::VoiceMixer;

std::vector<std::int16_t> mixed(VoiceMixer& m, std::size_t n) {
    // The non-zero fill proves that mix overwrites the buffer; adding to it would leave 123 in the
    // silent samples.
    std::vector<std::int16_t> out(n, 123);  // whatever the buffer held before
    m.mix(out.data(), n);
    return out;
}

TEST(VoiceMixer, AddsVoicesAtTheirVolumeAndClipsTheSum) {
    const std::vector<std::int16_t> loud{30000, -30000, 100, -101};
    const std::vector<std::int16_t> half{20000, -20000, 100, 0};
    VoiceMixer m;
    ASSERT_GE(m.start(loud.data(), loud.size(), false, 1.0f), 0);
    ASSERT_GE(m.start(half.data(), half.size(), false, 0.5f), 0);  // volume 64: each sample halved
    // The sums are 30000 + 10000 = 40000, cut to 32767, and -40000, cut to -32768; then 100 + 50 =
    // 150 and -101 + 0.
    EXPECT_EQ(mixed(m, 4), (std::vector<std::int16_t>{32767, -32768, 150, -101}));
    // Silence once both have ended, and their channels are free again.
    EXPECT_EQ(mixed(m, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(m.channelOf(m.start(loud.data(), loud.size(), false, 1.0f)), 0);
}

TEST(VoiceMixer, AOneShotEndsWithinABufferALoopWrapsAndAPausedVoiceWaitsInPlace) {
    const std::vector<std::int16_t> clip{1, 2, 3};
    VoiceMixer once, loop, pause;
    const int shot = once.start(clip.data(), clip.size(), false, 1.0f);
    EXPECT_EQ(mixed(once, 5), (std::vector<std::int16_t>{1, 2, 3, 0, 0}));
    EXPECT_LT(once.channelOf(shot), 0);

    const int looped = loop.start(clip.data(), clip.size(), true, 1.0f);
    EXPECT_EQ(mixed(loop, 7), (std::vector<std::int16_t>{1, 2, 3, 1, 2, 3, 1}));
    // Seven samples of a three-sample loop end one sample into the clip, so the next buffer begins
    // with 2.
    EXPECT_EQ(mixed(loop, 2), (std::vector<std::int16_t>{2, 3}));
    EXPECT_GE(loop.channelOf(looped), 0);

    const int held = pause.start(clip.data(), clip.size(), false, 1.0f);
    EXPECT_EQ(mixed(pause, 1), (std::vector<std::int16_t>{1}));
    pause.setPaused(held, true);
    EXPECT_EQ(mixed(pause, 2), (std::vector<std::int16_t>{0, 0}));
    EXPECT_GE(pause.channelOf(held), 0);  // a paused voice keeps its channel
    pause.setPaused(held, false);
    EXPECT_EQ(mixed(pause, 3), (std::vector<std::int16_t>{2, 3, 0}));
}

TEST(VoiceMixer, EveryChannelBusyRefusesAnotherVoiceAndNothingToPlayIsNoVoice) {
    const std::vector<std::int16_t> clip(8, 1);
    VoiceMixer m;
    std::vector<int> voices;
    // Looping voices never end by themselves, so the channels stay taken until stop is called.
    for (int i = 0; i < VoiceMixer::kChannels; ++i) voices.push_back(m.start(clip.data(), 8, true, 1.0f));
    EXPECT_EQ(m.channelOf(voices.back()), VoiceMixer::kChannels - 1);
    EXPECT_EQ(m.start(clip.data(), 8, false, 1.0f), -1);
    EXPECT_EQ(m.start(clip.data(), 0, false, 1.0f), -1);
    // The voices filled the channels in order, so voice 5 sits on channel 5, which is free as soon
    // as it stops, with no mix in between.
    m.stop(voices[5]);
    EXPECT_EQ(m.channelOf(m.start(clip.data(), 8, false, 1.0f)), 5);
}

}  // namespace
