/*
 * Checks that the real audio device is opened late, by the first sound, and at most once. Each
 * test hands the deferred device an opener that counts its calls, then compares that count and the
 * calls that reached the fake device behind it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/DeferredAudioDevice.hpp"

namespace {

// All calls add to one counter. It belongs to the test, because the deferred device owns the fake.
// A start returns the new count as its voice number, so the first one gives 1.
struct FakeDevice : tv::AudioDevice {
    int* calls;
    explicit FakeDevice(int* c) : calls(c) {}
    int start(const tv::AudioClip&, bool, float) override { return ++*calls; }
    void setGain(int, float) override { ++*calls; }
    void setPaused(int, bool) override { ++*calls; }
    void stop(int) override { ++*calls; }
    void prepare() override { ++*calls; }
};

TEST(DeferredAudioDevice, OpensAtTheFirstSoundOnlyAndForwardsFromThen) {
    int opens = 0, calls = 0;
    tv::DeferredAudioDevice device([&]() -> std::unique_ptr<tv::AudioDevice> {
        ++opens;
        return std::make_unique<FakeDevice>(&calls);
    });
    // With no device open these three are dropped, not kept for later: the final count of 3 is
    // start, stop, start.
    device.setGain(3, 0.5f);
    device.setPaused(3, true);
    device.stop(3);
    EXPECT_EQ(opens, 0) << "nothing started yet";
    const tv::AudioClip clip;
    EXPECT_EQ(device.start(clip, false, 1.0f), 1);
    device.stop(1);
    device.start(clip, true, 1.0f);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(calls, 3);
}

TEST(DeferredAudioDevice, APrepareBeforeTheFirstSoundRunsThePreparerOnceAndOpensNothing) {
    int opens = 0, prepares = 0, calls = 0;
    tv::DeferredAudioDevice device(
        [&]() -> std::unique_ptr<tv::AudioDevice> {
            ++opens;
            return std::make_unique<FakeDevice>(&calls);
        },
        [&] { ++prepares; });
    device.prepare();
    device.prepare();
    EXPECT_EQ(prepares, 1);
    EXPECT_EQ(opens, 0);
    const tv::AudioClip clip;
    device.start(clip, false, 1.0f);
    device.prepare();  // the open device hears it from then on
    EXPECT_EQ(prepares, 1);
    // The start and the last prepare; the two earlier prepares went to the preparer and are not
    // repeated on the opened device.
    EXPECT_EQ(calls, 2);
}

TEST(DeferredAudioDevice, ADeviceThatFailsToOpenIsNotAskedAgain) {
    int opens = 0;
    tv::DeferredAudioDevice device([&]() -> std::unique_ptr<tv::AudioDevice> {
        ++opens;
        // A null device stands for a failed open. Each start then reports -1, and the stop has to
        // cope with having no device.
        return nullptr;
    });
    const tv::AudioClip clip;
    EXPECT_EQ(device.start(clip, false, 1.0f), -1);
    EXPECT_EQ(device.start(clip, false, 1.0f), -1);
    device.stop(0);
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(device.opened());
}

}  // namespace
