/*
 * Shared fixture for tests of a scored run: it owns the harness, loads the scene and keeps plain
 * pointers to the components and the arrow. The pointers are null until load() has run, and every
 * load looks them up again, so a test can load repeatedly on one engine and store. playing() loads
 * and then steps frames until the hoop's entrance is over, which is where most tests begin.
 */
#pragma once
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/Image.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Collider.hpp"
#include "play/ChangeColor.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopMovement.hpp"
#include "play/PauseGame.hpp"
#include "play/ThrowArrow.hpp"
#include "play/TimerManager.hpp"
#include "scenes/Art.hpp"
#include "support/Harness.hpp"

// A loaded scored run with its components at hand.
struct ScoreModeRun : ::testing::Test {
    testing_support::Harness h;
    tolvane::HoopMovement* hoop = nullptr;
    tolvane::ColorCollapse* judge = nullptr;
    tolvane::ThrowArrow* launcher = nullptr;
    tolvane::ChangeColor* menu = nullptr;
    tolvane::TimerManager* clock = nullptr;
    tolvane::PauseGame* pause = nullptr;
    tv::GameObject* arrow = nullptr;

    explicit ScoreModeRun(int w = 1080, int hgt = 1920, std::uint64_t seed = 7) : h(w, hgt, seed) {}

    void load(bool cameFromTuto = false) {
        h.engine.store().setInt(tolvane::keys::CameFromTuto, cameFromTuto ? 1 : 0);
        h.load(tolvane::scenes::ScoreMode);
        hoop = h.get<tolvane::HoopMovement>(tolvane::names::Hoop);
        judge = h.get<tolvane::ColorCollapse>(tolvane::names::Player);
        launcher = h.get<tolvane::ThrowArrow>(tolvane::names::Player);
        menu = h.get<tolvane::ChangeColor>(tolvane::names::Player);
        clock = h.get<tolvane::TimerManager>(tolvane::names::TimerManager);
        pause = h.get<tolvane::PauseGame>(tolvane::names::PauseManager);
        arrow = h.find(tolvane::names::Player);
        ASSERT_TRUE(hoop && judge && launcher && menu && clock && pause && arrow);
    }
    void playing(bool cameFromTuto = false) {
        load(cameFromTuto);
        ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
    }
    // Finds the Colour by comparing sprites. circle() counts from 1 and the result from 0, so a
    // hoop showing circle(3) gives 2; -1 means that none of the six matched.
    int hoopColour() const {
        for (int i = 0; i < 6; ++i)
            if (hoop->sr->sprite == hoop->circle(i + 1)) return i;
        return -1;
    }
    void matchArrow() { menu->sr->sprite = tolvane::Art::arrow(h.engine, hoopColour()); }
    // The next Colour round the six, so index 5 wraps to 0 and the arrow never matches a hoop that
    // shows one of them.
    void mismatchArrow() { menu->sr->sprite = tolvane::Art::arrow(h.engine, (hoopColour() + 1) % 6); }
    // Off its start position, as in flight.
    void lift() { arrow->translate({0, 0.5f, 0}); }
    // Returns the collider of the first child with this tag. It throws with the tag as message
    // when there is none, and the child found must have a collider, as the pointer is dereferenced
    // unchecked.
    tv::Collider& part(tv::GameObject& owner, const char* tag) {
        for (const tv::ObjectRef& c : owner.children())
            if (c->tag() == tag) return *c->get<tv::Collider>();
        throw std::runtime_error(tag);
    }
    tv::GameObject& hoopObj() { return *h.find(tolvane::names::Hoop); }
    tv::GameObject& hoop2Obj() { return *h.find(tolvane::names::Hoop2); }
    float bottomY() { return hoop->bottom->position().y; }
};
