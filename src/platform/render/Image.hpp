#pragma once
#include "world/Component.hpp"
#include "world/Math.hpp"

namespace tv {

class Sprite;

// A user-interface picture filling its object's rectangle; without a sprite it is a
// plain rectangle in its colour.
class Image : public Component {
public:
    Image() = default;
    explicit Image(const Sprite* s, Color c = {255, 255, 255, 255}) : sprite(s), color(c) {}
    const Sprite* sprite = nullptr;
    Color color{255, 255, 255, 255};
};

}  // namespace tv
