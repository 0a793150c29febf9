#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "platform/SpriteRenderer.hpp"
#include "scenes/Art.hpp"
#include "support/Harness.hpp"

namespace {

using namespace tolvane;

struct Menu {
    const char* scene;
    const char* prefix;  // the colour buttons' names around the Colour's
    const char* suffix;
};

std::string buttonName(const Menu& m, int colour) {
    return std::string(m.prefix) + std::string(Art::kColourNames[static_cast<std::size_t>(colour)]) + m.suffix;
}

// The colours whose mark is shown, as a string of Colour indices.
std::string shownMarks(testing_support::Harness& h, const Menu& m) {
    std::string shown;
    for (int i = 0; i < 6; ++i)
        for (const tv::ObjectRef& c : h.find(buttonName(m, i))->children())
            if (c->name() == "chosen" && c->activeInHierarchy()) shown += std::to_string(i);
    return shown;
}

TEST(ColourMenu, TheButtonOfTheArrowsColourIsMarkedInBothPlayScenes) {
    for (const Menu& m : {Menu{scenes::ScoreMode, "colour.", ""}, Menu{scenes::Tutorial, "", "Button"}}) {
        testing_support::Harness h;
        h.load(m.scene);
        h.frames(150);  // the entrance is over; the arrow rests, black
        EXPECT_EQ(shownMarks(h, m), "0") << m.scene;

        h.click(buttonName(m, 2));
        EXPECT_EQ(h.find(names::Player)->get<tv::SpriteRenderer>()->sprite, Art::arrow(h.engine, 2)) << m.scene;
        EXPECT_EQ(shownMarks(h, m), "2") << m.scene;

        // In flight the menu refuses, and the mark stays with the arrow's Colour.
        tv::GameObject& arrow = *h.find(names::Player);
        arrow.translate({0, 0.5f, 0});
        h.click(buttonName(m, 1));
        EXPECT_EQ(shownMarks(h, m), "2") << m.scene;
    }
}

}  // namespace
