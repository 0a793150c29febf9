#pragma once
#include <cstdint>

#include "world/Component.hpp"
#include "world/Math.hpp"

namespace tv {

// An axis-aligned 2D collider in world units; its object's rotation is not applied.
// Sizes and offsets are in the collider's own units, scaled by the object's scale.
class Collider : public Component {
public:
    enum class Shape { Box, Circle };

    bool isTrigger = true;
    Vec2 offset{};
    ~Collider() override;

    Shape shape() const { return shape_; }
    Vec2 center() const;
    // Box: half extents in world units. Circle: radius in both.
    Vec2 halfExtents() const;
    float radius() const;
    // Both of the above from one walk up the object's parents, kept while neither the
    // object's placement nor the collider's own size changes (most colliders stand still).
    struct Extent {
        Vec2 center, half;
    };
    Extent extent() const;
    bool overlapPoint(Vec2 worldPoint) const;

    // Physics side: where the last physics step saw the collider.
    Vec2 sweepFrom{};
    bool sweepValid = false;

protected:
    explicit Collider(Shape s) : shape_(s) {}

private:
    Vec2 ownSize() const;  // a box's size, a circle's radius twice
    Vec2 centerAt(Vec3 position, Vec3 scale) const;
    Vec2 halfAt(Vec3 scale) const;
    float radiusAt(Vec3 scale) const;  // a circle's
    Shape shape_;
    struct KeptExtent {
        std::uint64_t placement = ~std::uint64_t{0};  // none yet
        Vec2 offset, size;
        Extent extent;
    };
    mutable KeptExtent kept_;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    explicit BoxCollider(Vec2 sz) : Collider(Shape::Box), size(sz) {}
    Vec2 size{1, 1};
};

class CircleCollider : public Collider {
public:
    CircleCollider() : Collider(Shape::Circle) {}
    explicit CircleCollider(float r) : Collider(Shape::Circle), radiusLocal(r) {}
    float radiusLocal = 0.5f;
};

// A 2D body: kinematic bodies move only when code moves them; dynamic ones fall
// under gravity in the physics step.
class Rigidbody : public Component {
public:
    enum class Type { Kinematic, Dynamic };
    ~Rigidbody() override;
    Type bodyType = Type::Kinematic;
    float gravityScale = 1.0f;
    Vec2 velocity{};
};

}  // namespace tv
