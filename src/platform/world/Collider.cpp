/*
 * Works out a collider's world centre, size and point hits from its own offset and size and its
 * object's position and scale. center() and halfExtents() compute afresh, while extent() keeps its
 * last result; they share centerAt() and halfAt().
 */
#include "world/Collider.hpp"

#include <cmath>
#include <cstring>

#include "world/Engine.hpp"
#include "world/GameObject.hpp"

namespace tv {

// The engine must still be alive here, as physics is asked to drop this pointer.
Collider::~Collider() { engine().physics().remove(this); }
Rigidbody::~Rigidbody() { engine().physics().remove(this); }

Vec2 Collider::center() const { return centerAt(object().position(), object().lossyScale()); }

Vec2 Collider::halfExtents() const { return halfAt(object().lossyScale()); }

namespace {
// Bit for bit, so a kept extent is only used where working it out gives the same bits.
bool same(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

Collider::Extent Collider::extent() const {
    const std::uint64_t placement = object().placement();
    const Vec2 size = ownSize();
    // Offset and size are public fields that change without notice, so each call compares them.
    if (placement == kept_.placement && same(offset, kept_.offset) && same(size, kept_.size)) return kept_.extent;
    const Vec3 s = object().lossyScale();
    kept_ = {placement, offset, size, {centerAt(object().position(), s), halfAt(s)}};
    return kept_.extent;
}

Vec2 Collider::ownSize() const {
    if (shape_ == Shape::Box) return static_cast<const BoxCollider&>(*this).size;
    const float r = static_cast<const CircleCollider&>(*this).radiusLocal;
    return {r, r};
}

Vec2 Collider::centerAt(Vec3 p, Vec3 s) const { return {p.x + offset.x * s.x, p.y + offset.y * s.y}; }

Vec2 Collider::halfAt(Vec3 s) const {
    if (shape_ == Shape::Box) {
        const auto& box = static_cast<const BoxCollider&>(*this);
        // A mirroring scale must not turn the half size negative: size 2 at scale -3 gives 3.
        return {0.5f * box.size.x * std::fabs(s.x), 0.5f * box.size.y * std::fabs(s.y)};
    }
    const float r = radiusAt(s);
    return {r, r};
}

float Collider::radius() const { return shape_ == Shape::Circle ? radiusAt(object().lossyScale()) : 0.0f; }

float Collider::radiusAt(Vec3 s) const {
    // The larger scale keeps the circle round: radius 0.5 at scale (2, -3) gives 1.5.
    return static_cast<const CircleCollider&>(*this).radiusLocal * std::fmax(std::fabs(s.x), std::fabs(s.y));
}

bool Collider::overlapPoint(Vec2 p) const {
    const Vec2 c = center();
    if (shape_ == Shape::Circle) {
        const float r = radius();
        // Comparing squares spares a root; the edge counts as inside.
        return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) <= r * r;
    }
    const Vec2 h = halfExtents();
    return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y;
}

}  // namespace tv
