#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "world/Component.hpp"
#include "world/Handle.hpp"
#include "world/Math.hpp"

namespace tv {

class AudioSource;
class Collider;
class Rigidbody;
class World;

// Where an object's position is measured: world units, or screen pixels with the
// origin at the bottom left and y upward (user-interface elements).
enum class Space { World, Screen };

class GameObject {
public:
    GameObject(World& world, std::string name, std::string tag, Space space);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    Space space() const { return space_; }

    bool activeSelf() const { return active_; }
    // Asked by every step of every frame, so the answer is kept until any object's
    // active flag or parent changes.
    bool activeInHierarchy() const { return activeEpoch_ == *hierarchyEpoch_ ? activeCached_ : refreshActive(); }
    void setActive(bool active) {
        if (active_ == active) return;
        active_ = active;
        ++*hierarchyEpoch_;
    }
    bool persistent() const { return persistent_; }
    bool destroyed() const { return destroyPending_; }

    // Transform. Positions are world positions (or screen pixels for screen space).
    Vec3 position() const;
    // Places the object; colliders on it and its children jump without sweeping.
    void setPosition(Vec3 p);
    // Moves by d along the object's own axes (its rotation about the depth axis).
    void translate(Vec3 d);
    // Moves by d along the world axes, sweeping like translate (physics bodies).
    void shift(Vec3 d);
    void setLocalPosition(Vec3 p);
    // Rotation about the depth axis in degrees, counter-clockwise.
    float rotation() const;
    float localRotation() const { return localRotation_; }
    void rotate(float degrees) {
        localRotation_ += degrees;
        moved();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        moved();
    }
    // Moves on whenever this object or one above it is placed, moved, turned, scaled or
    // given another parent: what was worked out from its world transform holds until
    // then. Each change takes a new, larger number from the world, so the largest in the
    // chain is new after any change in it.
    std::uint64_t placement() const {
        std::uint64_t latest = placed_;
        for (const GameObject* p = parentPtr_; p; p = p->parentPtr_) latest = latest > p->placed_ ? latest : p->placed_;
        return latest;
    }
    Vec3 lossyScale() const;
    // Size of a user-interface element's rectangle in pixels (centred on its position).
    Vec2 rectSize() const { return rectSize_; }
    void setRectSize(Vec2 s) { rectSize_ = s; }

    // Children go with their parent, so a parent always outlives its children's pointer.
    GameObject* parent() const { return parentPtr_; }
    void setParent(GameObject* parent);  // keeps the local position
    const std::vector<ObjectRef>& children() const { return children_; }

    template <class T, class... Args>
    T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& c = *owned;
        // What the component is to the engine, known here from its type: no cast at
        // run time. A class that is not defined here cannot be a base of T.
        Roles roles;
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            roles.behaviour = &c;
            c.steps_ = stepsOf<T>();
        }
        if constexpr (std::is_base_of_v<Collider, T>) roles.collider = &c;
        if constexpr (std::is_base_of_v<Rigidbody, T>) roles.body = &c;
        if constexpr (std::is_base_of_v<AudioSource, T>) roles.source = &c;
        attach(std::move(owned), roles);
        return c;
    }
    // The first component that is a T. Steps ask for the same few each frame, so each
    // answer is kept (a new component forgets them all): a cast over every component
    // costs more than the step itself.
    template <class T>
    T* get() const {
        const void* type = &kTypeTag<T>;
        for (const Lookup& l : lookups_)
            if (l.type == type) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        lookups_[nextLookup_] = {type, found};
        nextLookup_ = (nextLookup_ + 1) % lookups_.size();
        return found;
    }
    template <class T>
    Ref<T> getRef() const {
        return Ref<T>(ref(), get<T>());
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

    ObjectRef ref() const { return self_; }
    World& world() const { return world_; }
    Engine& engine() const;
    // Order of creation; stable tie-breaker for contacts and drawing.
    std::uint64_t serial() const { return serial_; }

private:
    friend class World;
    struct Roles {
        Behaviour* behaviour = nullptr;
        Collider* collider = nullptr;
        Rigidbody* body = nullptr;
        AudioSource* source = nullptr;
    };
    template <class T>
    static constexpr std::uint8_t stepsOf() {
        // &T::onUpdate names Behaviour's own unless T (or a base between) overrides it.
        using Step = void (Behaviour::*)();
        return (std::is_same_v<decltype(&T::onUpdate), Step> ? 0 : Behaviour::kUpdate) |
               (std::is_same_v<decltype(&T::onFixedUpdate), Step> ? 0 : Behaviour::kFixedUpdate);
    }
    // One address per component type: the key of a kept lookup.
    template <class T>
    static constexpr char kTypeTag = 0;
    struct Lookup {
        const void* type = nullptr;
        void* found = nullptr;
    };
    void attach(std::unique_ptr<Component> c, const Roles& roles);
    void markTeleported();
    bool refreshActive() const;
    void moved() { placed_ = ++*placementClock_; }

    World& world_;
    std::uint64_t* hierarchyEpoch_;
    std::uint64_t* placementClock_;
    std::uint64_t placed_ = 0;
    mutable std::uint64_t activeEpoch_ = 0;
    mutable bool activeCached_ = false;
    GameObject* parentPtr_ = nullptr;
    std::string name_;
    std::string tag_;
    Space space_;
    bool active_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    Vec2 rectSize_{0, 0};
    ObjectRef parent_;
    std::vector<ObjectRef> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Collider*> colliders_;  // a placed object moves their sweeps' start
    mutable std::array<Lookup, 4> lookups_{};
    mutable std::size_t nextLookup_ = 0;
    ObjectRef self_;
    std::uint64_t serial_ = 0;
};

}  // namespace tv
