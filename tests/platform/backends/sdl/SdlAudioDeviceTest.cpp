#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.hpp"
#include "platform/backends/sdl/SdlAudioDevice.hpp"
#include "platform/world/Log.hpp"

namespace {

tv::AudioClip silence(const char* name, int rate, int seconds) {
    tv::AudioClip c;
    c.name = name;
    c.sampleRate = rate;
    c.samples.assign(static_cast<std::size_t>(rate * seconds), 0);
    return c;
}

TEST(SdlAudioDevice, AStaleVoiceNeverTouchesTheSoundNowOnItsChannel) {
    tv::Log log;
    log.setEcho(false);
    auto device = tv::SdlAudioDevice::open(&log);
    if (!device) GTEST_SKIP() << "no audio device";
    // SDL_mixer marks a channel paused with the time of the pause, so a pause in the
    // very first millisecond would not take.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    const tv::AudioClip clip = silence("hum", 22050, 5);

    const int first = device->start(clip, false, 1.0f);
    ASSERT_GE(device->channelOf(first), 0);
    device->stop(first);
    EXPECT_LT(device->channelOf(first), 0);

    // The next sound gets the freed channel; calls with the old voice must miss it.
    const int second = device->start(clip, true, 1.0f);
    const int channel = device->channelOf(second);
    ASSERT_GE(channel, 0);
    EXPECT_NE(second, first);
    device->setPaused(first, true);
    device->setGain(first, 0.0f);
    device->stop(first);
    EXPECT_EQ(device->channelOf(second), channel);
    EXPECT_FALSE(device->channelPaused(channel));
    EXPECT_EQ(device->channelVolume(channel), tv::SdlAudioDevice::kFullVolume);

    device->setPaused(second, true);
    EXPECT_TRUE(device->channelPaused(channel));
    device->setPaused(second, false);
    device->setGain(second, 0.5f);
    EXPECT_FALSE(device->channelPaused(channel));
    EXPECT_EQ(device->channelVolume(channel), tv::SdlAudioDevice::kFullVolume / 2);

    // A clip at another rate still plays.
    const tv::AudioClip slow = silence("slow", 11025, 1);
    EXPECT_GE(device->channelOf(device->start(slow, false, 1.0f)), 0);
}

}  // namespace
