/*
 * Works out world placement from local values by walking up the parent chain, and turns world
 * positions and steps back into local ones. Every change of placement takes a new number from a
 * clock shared through the world, which placement() reports; changes of parent or components raise
 * a shared epoch that outdates kept active flags. Placing an object also restarts its colliders'
 * sweeps, while moving it leaves them to sweep. Attaching a component registers it with physics or
 * audio according to its roles.
 */
#include "world/GameObject.hpp"

#include <cassert>
#include <cmath>
#include <numbers>

#include "audio/AudioSource.hpp"
#include "world/Collider.hpp"
#include "world/Engine.hpp"
#include "world/World.hpp"

namespace tv {

namespace {
Vec2 rotated(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Engine& Component::engine() const { return object_->engine(); }

GameObject::GameObject(World& world, std::string name, std::string tag, Space space)
    : world_(world),
      hierarchyEpoch_(world.hierarchyEpoch()),
      placementClock_(world.placementClock()),
      name_(std::move(name)),
      tag_(std::move(tag)),
      space_(space) {}

// Clearing here, not in the implicit member destruction, keeps the members declared after
// components_ alive while component destructors run.
GameObject::~GameObject() {
    // Components may reach the engine through their object while they go.
    components_.clear();
}

Engine& GameObject::engine() const { return world_.engine(); }

// One inactive ancestor is enough to make the object inactive. The answer is stored with the
// current epoch, so activeInHierarchy() walks the chain again only after that epoch moves on.
bool GameObject::refreshActive() const {
    bool active = true;
    for (const GameObject* o = this; o; o = o->parent())
        if (!o->active_) {
            active = false;
            break;
        }
    activeCached_ = active;
    activeEpoch_ = *hierarchyEpoch_;
    return active;
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = parent(); p; p = p->parent()) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
    }
    return s;
}

float GameObject::rotation() const {
    float r = localRotation_;
    for (const GameObject* p = parent(); p; p = p->parent()) r += p->localRotation_;
    return r;
}

// The local offset is scaled by the parent, then turned, then added. With a parent at (10, 0),
// scale 2 and rotation 90, local (3, 0) becomes (6, 0), then (0, 6), giving (10, 6).
Vec3 GameObject::position() const {
    const GameObject* p = parent();
    if (!p) return localPosition_;
    const Vec3 pp = p->position();
    const Vec3 ps = p->lossyScale();
    const Vec2 off = rotated({localPosition_.x * ps.x, localPosition_.y * ps.y}, p->rotation());
    return {pp.x + off.x, pp.y + off.y, pp.z + localPosition_.z * ps.z};
}

void GameObject::setPosition(Vec3 world) {
    const GameObject* p = parent();
    if (!p) {
        localPosition_ = world;
    } else {
        const Vec3 pp = p->position();
        const Vec3 ps = p->lossyScale();
        const Vec2 off = rotated({world.x - pp.x, world.y - pp.y}, -p->rotation());
        // Undoes position() in reverse order: turn back first, then divide. An axis the parent
        // scales to zero has no inverse, so its local value becomes 0.
        localPosition_ = {ps.x != 0 ? off.x / ps.x : 0, ps.y != 0 ? off.y / ps.y : 0,
                          ps.z != 0 ? (world.z - pp.z) / ps.z : 0};
    }
    markTeleported();
}

void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markTeleported();
}

void GameObject::translate(Vec3 d) {
    // Own axes: the world rotation turns the step; a moved object's colliders sweep.
    const Vec2 step = rotated({d.x, d.y}, rotation());
    const GameObject* p = parent();
    if (!p) {
        localPosition_ = {localPosition_.x + step.x, localPosition_.y + step.y, localPosition_.z + d.z};
        moved();
        return;
    }
    const Vec3 ps = p->lossyScale();
    // The step is now in world axes; the parent's turn and scale are taken out so that position()
    // puts them back. Under an unrotated parent of scale 2, a step of 4 adds 2 locally.
    const Vec2 local = rotated(step, -p->rotation());
    localPosition_.x += ps.x != 0 ? local.x / ps.x : 0;
    localPosition_.y += ps.y != 0 ? local.y / ps.y : 0;
    localPosition_.z += ps.z != 0 ? d.z / ps.z : 0;
    moved();
}

// Turns the step back by the object's rotation, which translate() then reapplies, so the two
// cancel.
void GameObject::shift(Vec3 d) {
    const float r = rotation();
    const Vec2 own = rotated({d.x, d.y}, -r);
    translate({own.x, own.y, d.z});
}

void GameObject::markTeleported() {
    moved();
    // A placed object jumps: its colliders (and its children's) start their next
    // sweep from where they now stand, so nothing between is touched.
    for (Collider* col : colliders_) {
        col->sweepFrom = col->center();
        col->sweepValid = true;
    }
    // Children's world positions follow from this one, so their sweeps must restart too.
    for (const ObjectRef& child : children_)
        if (GameObject* ch = child.get()) ch->markTeleported();
}

void GameObject::setParent(GameObject* newParent) {
    if (GameObject* old = parent()) {
        auto& ch = old->children_;
        for (auto it = ch.begin(); it != ch.end(); ++it)
            if (it->sameAs(self_)) {
                ch.erase(it);
                break;
            }
    }
    parent_ = newParent ? newParent->ref() : ObjectRef();
    parentPtr_ = newParent;
    // The local position stays, but the world position it yields may differ under the new parent.
    moved();
    if (newParent) newParent->children_.push_back(self_);
    ++*hierarchyEpoch_;
}

void GameObject::attach(std::unique_ptr<Component> c, const Roles& roles) {
    // Set before any registration, because the component reaches the engine through this pointer.
    c->object_ = this;
    if (roles.behaviour) {
        behaviours_.push_back(roles.behaviour);
        world_.noteLayoutChange();
    }
    if (roles.collider) {
        colliders_.push_back(roles.collider);
        engine().physics().add(roles.collider);
    }
    if (roles.body) engine().physics().add(roles.body);
    if (roles.source) engine().audio().add(roles.source);
    components_.push_back(std::move(c));
    // A lookup that found nothing may find the newcomer.
    lookups_ = {};
    // A new behaviour may need its start.
    ++*hierarchyEpoch_;
}

}  // namespace tv
