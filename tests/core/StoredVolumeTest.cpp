// Hand-edited volumes reach the mixer and the settings sliders as a finite 0..1 in
// every scene that reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Catalog.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/ui/Slider.hpp"
#include "screens/ScreenHarness.hpp"
#include "screens/SettingsManager.hpp"

namespace {

using namespace tolvane;

// Both volumes are stored before the scene loads, so its start already meets the bad value. A
// fresh harness for each pairing keeps one scene's mixer levels out of the next.
TEST(StoredVolume, NegativeNanOrTooLoudReadsAsAVolumeFromZeroToOne) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float stored;
        bool silent;  // reads as 0, the mixer's minus infinity
    };
    // NaN is expected to be audible, unlike the negatives, so clamping alone does not describe the
    // rule.
    for (const Case c :
         {Case{-0.5f, true}, Case{-kInf, true}, Case{kNaN, false}, Case{7.0f, false}, Case{kInf, false}}) {
        for (const char* scene :
             {scenes::ScoreMode, scenes::Tutorial, scenes::LoseScreen, scenes::MainMenu, scenes::Settings}) {
            screens_test::ScreenHarness h;
            h.engine.store().setFloat(keys::EffectVolume, c.stored);
            h.engine.store().setFloat(keys::ButtonMusic, c.stored);
            h.load(scene);
            h.frames(2);
            for (const char* param : {mixer::MusicVol, mixer::BackMusic, mixer::BtnSound}) {
                float db = 0;
                if (!h.engine.audio().mixer().getFloat(param, db)) continue;  // not this scene's
                EXPECT_FALSE(std::isnan(db)) << scene << " " << param << " from " << c.stored;
                // Volume 1 is 0 dB, so anything above 0 would mean a volume over 1. Minus infinity
                // passes here, and plus infinity does not.
                EXPECT_LE(db, 0.0f) << scene << " " << param << " from " << c.stored;
                // With plus infinity ruled out above, an infinite level can only be silence, which
                // is due for the negative values alone.
                EXPECT_EQ(std::isinf(db), c.silent) << scene << " " << param << " from " << c.stored;
            }
            if (auto* sm = h.get<SettingsManager>(names::SettingsManager)) {
                for (const tv::Slider* s : {sm->soundEffects.get(), sm->buttonMusic.get()}) {
                    // A NaN fails this too, as it compares false with everything.
                    EXPECT_GE(s->value(), 0.0f) << c.stored;
                    EXPECT_LE(s->value(), 1.0f) << c.stored;
                }
            }
        }
    }
}

}  // namespace
