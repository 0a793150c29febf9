#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "scenes/Art.hpp"
#include "support/Harness.hpp"

namespace {

using namespace tolvane;

// The colours whose mark is shown, as a string of Colour indices.
std::string shownMarks(testing_support::Harness& h) {
    std::string shown;
    for (int i = 0; i < 6; ++i)
        for (const tv::ObjectRef& c : h.find(names::ColourButtons[i])->children())
            if (c->name() == "chosen" && c->activeInHierarchy()) shown += std::to_string(i);
    return shown;
}

TEST(ColourMenu, TheButtonOfTheArrowsColourIsMarkedInBothPlayScenes) {
    for (const char* scene : {scenes::ScoreMode, scenes::Tutorial}) {
        testing_support::Harness h;
        h.load(scene);
        h.frames(150);  // the entrance is over; the arrow rests, black
        EXPECT_EQ(shownMarks(h), "0") << scene;

        h.click(names::ColourButtons[2]);
        EXPECT_EQ(h.find(names::Player)->get<tv::SpriteRenderer>()->sprite, Art::arrow(h.engine, 2)) << scene;
        EXPECT_EQ(shownMarks(h), "2") << scene;

        // In flight the menu refuses, and the mark stays with the arrow's Colour.
        tv::GameObject& arrow = *h.find(names::Player);
        arrow.translate({0, 0.5f, 0});
        h.click(names::ColourButtons[1]);
        EXPECT_EQ(shownMarks(h), "2") << scene;
    }
}

}  // namespace
