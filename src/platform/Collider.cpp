/*
 * Places box and circle colliders in the world from their object's position and scale, worked out
 * anew on each call, and takes colliders and bodies out of physics when they are destroyed.
 * Rotation plays no part, so boxes stay axis-aligned.
 */
#include "Collider.hpp"

#include <cmath>

#include "Engine.hpp"
#include "GameObject.hpp"

namespace tv {

Collider::~Collider() { engine().physics().remove(this); }
Rigidbody::~Rigidbody() { engine().physics().remove(this); }

Vec2 Collider::center() const {
    const Vec3 p = object().position();
    const Vec3 s = object().lossyScale();
    // The signed scale mirrors the offset along with the object: offset 2 at scale -1 lands 2 to
    // the left.
    return {p.x + offset.x * s.x, p.y + offset.y * s.y};
}

Vec2 Collider::halfExtents() const {
    const Vec3 s = object().lossyScale();
    if (shape_ == Shape::Box) {
        const auto& box = static_cast<const BoxCollider&>(*this);
        return {0.5f * box.size.x * std::fabs(s.x), 0.5f * box.size.y * std::fabs(s.y)};
    }
    const float r = radius();
    return {r, r};
}

float Collider::radius() const {
    if (shape_ != Shape::Circle) return 0.0f;
    const Vec3 s = object().lossyScale();
    // The larger axis wins, so the circle stays round: radius 0.5 at scale (2, -3) gives 1.5.
    return static_cast<const CircleCollider&>(*this).radiusLocal * std::fmax(std::fabs(s.x), std::fabs(s.y));
}

bool Collider::overlapPoint(Vec2 p) const {
    const Vec2 c = center();
    if (shape_ == Shape::Circle) {
        const float r = radius();
        return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) <= r * r;
    }
    const Vec2 h = halfExtents();
    return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y;
}

}  // namespace tv
