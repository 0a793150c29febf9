#pragma once
#include <cstdint>

#include "world/Handle.hpp"

namespace tv {

class Collider;
class Engine;
class GameObject;

// Anything attached to an object: sprites, colliders, sources, UI elements and the
// game's own behaviours. A component lives exactly as long as its object.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& object() const { return *object_; }
    Engine& engine() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    GameObject* object_ = nullptr;
};

// A component with steps. Only behaviours are called by the frame loop, so sprites,
// colliders and texts cost nothing per frame.
class Behaviour : public Component {
public:
    // Runs when the object is created with its scene, before any start of that scene.
    virtual void onCreate() {}
    // Runs once, before the first fixed or per-frame step.
    virtual void onStart() {}
    // Runs once per drawn frame, whatever the time scale.
    virtual void onUpdate() {}
    // Runs once per fixed step of scaled time; never while the time scale is 0.
    virtual void onFixedUpdate() {}
    // Contacts of any collider on this object with another collider.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}

    bool started() const { return started_; }

    // The per-frame and fixed steps a behaviour's class overrides, found when it is
    // added: the frame loop calls only those, not every behaviour's empty default.
    enum Steps : std::uint8_t { kUpdate = 1, kFixedUpdate = 2 };
    std::uint8_t steps() const { return steps_; }

private:
    friend class Engine;
    friend class GameObject;
    bool created_ = false;
    bool started_ = false;
    std::uint8_t steps_ = 0;
};

}  // namespace tv
