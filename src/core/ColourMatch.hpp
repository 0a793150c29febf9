#pragma once
#include <array>
#include <utility>

#include "platform/SpriteRenderer.hpp"

namespace tolvane {

// The arrow and the hoop have the same Colour when each shows its sprite for that
// Colour. Both play scenes' menus and hoops name their six sprites alike, so one test
// serves the scored run and the tutorial. The Colours are tried in the order black,
// blue, green, red, orange, purple.
template <class Menu, class Hoop>
bool coloursMatch(const Menu& menu, const Hoop& hoop) {
    if (!menu.sr || !hoop.sr) return false;
    const tv::Sprite* arrow = menu.sr->sprite;
    const tv::Sprite* ring = hoop.sr->sprite;
    const std::array<std::pair<const tv::Sprite*, const tv::Sprite*>, 6> pairs{{
        {menu.black, hoop.blackCircle},
        {menu.blue, hoop.blueCircle},
        {menu.green, hoop.greenCircle},
        {menu.red, hoop.redCircle},
        {menu.orange, hoop.orangeCircle},
        {menu.purple, hoop.purpleCircle},
    }};
    for (const auto& [a, h] : pairs)
        if (arrow == a && ring == h) return true;
    return false;
}

}  // namespace tolvane
