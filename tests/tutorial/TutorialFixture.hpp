#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "scenes/Art.hpp"
#include "support/Harness.hpp"
#include "tutorial/ChangeColorT.hpp"
#include "tutorial/ColorCollapseT.hpp"
#include "tutorial/ColorFade.hpp"
#include "tutorial/HoopMTutorial.hpp"
#include "tutorial/PauserT.hpp"
#include "tutorial/ThrowAT.hpp"

// The tutorial scene loaded on a 1080 x 1920 screen (or another size), run at 50 frames a second so
// that every frame holds exactly one fixed step.
class TutorialFixture : public ::testing::Test {
protected:
    explicit TutorialFixture(int width = 1080, int height = 1920) : h(width, height) {}

    testing_support::Harness h;

    void SetUp() override { h.load(tolvane::scenes::Tutorial); }

    tolvane::HoopMTutorial& hoop() { return *h.get<tolvane::HoopMTutorial>(tolvane::names::Hoop); }
    tolvane::ThrowAT& launcher() { return *h.get<tolvane::ThrowAT>(tolvane::names::Player); }
    tolvane::ColorCollapseT& judge() { return *h.get<tolvane::ColorCollapseT>(tolvane::names::Player); }
    tolvane::ColorFade& fade() { return *h.get<tolvane::ColorFade>(tolvane::names::TopScreen); }
    tolvane::PauserT& pause() { return *h.get<tolvane::PauserT>(tolvane::names::PauseButton); }
    tv::GameObject& arrow() { return *h.find(tolvane::names::Player); }
    tv::GameObject& hoopObject() { return *h.find(tolvane::names::Hoop); }

    std::string guide() { return std::string(hoop().guide()); }
    // The guide text's object is hidden with it, so it is looked up through the hoop.
    bool guideShown() { return hoop().guidingTxt->object().activeSelf(); }
    const tv::Sprite* arrowSprite() { return arrow().get<tv::SpriteRenderer>()->sprite; }
    const tv::Sprite* hoopSprite() { return hoopObject().get<tv::SpriteRenderer>()->sprite; }

    // A tap in the middle of the play field.
    void tapField() {
        h.tap(0.5f * static_cast<float>(h.engine.screenWidth()), 0.5f * static_cast<float>(h.engine.screenHeight()));
    }
    void clickColour(int colour) { h.click(tolvane::names::ColourButtons[colour]); }
    int hoopColour() {
        for (int i = 0; i < 6; ++i)
            if (hoopSprite() == tolvane::Art::hoop(h.engine, i)) return i;
        return -1;
    }

    void finishEntrance() {
        ASSERT_TRUE(h.until([&] { return !hoop().entrance; }));
    }
    // The first hoop has stopped in front of the arrow.
    void reachFirstShot() {
        finishEntrance();
        ASSERT_TRUE(h.until([&] { return hoop().JumpForce == 0.0f; }));
    }
};
