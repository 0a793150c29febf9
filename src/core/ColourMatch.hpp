#pragma once
#include <array>
#include <utility>

#include "platform/render/SpriteRenderer.hpp"

namespace tolvane {

// Both play scenes' hoops carry their six sprites under the same names, and both
// menus theirs, so these serve the scored run and the tutorial alike.

// The hoop's six sprites in the Colour order: black, blue, red, orange, purple, green.
template <class Hoop>
std::array<const tv::Sprite*, 6> hoopSprites(const Hoop& hoop) {
    return {hoop.blackCircle, hoop.blueCircle, hoop.redCircle, hoop.orangeCircle, hoop.purpleCircle, hoop.greenCircle};
}

// The hoop's sprite for a Colour numbered 1 (black) to 6 (green) in the Colour order;
// null outside that.
template <class Hoop>
const tv::Sprite* hoopSprite(const Hoop& hoop, int colour) {
    return colour >= 1 && colour <= 6 ? hoopSprites(hoop)[static_cast<std::size_t>(colour - 1)] : nullptr;
}

// The arrow and the hoop have the same Colour when each shows its sprite for that
// Colour. The Colours are tried in the order black, blue, green, red, orange, purple.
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
