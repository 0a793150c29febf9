#pragma once
#include "world/Component.hpp"
#include "world/Math.hpp"

namespace tv {

class Sprite;

// Shows a sprite on a world object, sized by the sprite and the object's scale.
class SpriteRenderer : public Component {
public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(const Sprite* s, int order = 0) : sprite(s), sortingOrder(order) {}
    const Sprite* sprite = nullptr;
    Color color{255, 255, 255, 255};
    int sortingOrder = 0;
};

}  // namespace tv
