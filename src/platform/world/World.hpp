#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/GameObject.hpp"
#include "world/Handle.hpp"

namespace tv {

class Engine;

// Owns every live object, in slots that references read (see ObjectSlots).
class World {
public:
    explicit World(Engine& engine);
    ~World();

    Engine& engine() const { return engine_; }

    GameObject& create(std::string name, std::string tag = "Untagged", Space space = Space::World,
                       GameObject* parent = nullptr);

    // Lookups see active objects only: persistent ones first, in the order they were
    // marked, then the scene's in scene order. Nothing found gives an empty reference.
    ObjectRef find(std::string_view name) const;
    ObjectRef findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<ObjectRef>& out) const;
    template <class T>
    Ref<T> findComponent(std::string_view name) const {
        ObjectRef o = find(name);
        return o ? o->getRef<T>() : Ref<T>();
    }

    // Takes effect at the end of the frame, with the object's children.
    void destroy(ObjectRef object);
    void markPersistent(ObjectRef object);

    // Every object in lookup order: persistent first, then the scene's.
    const std::vector<GameObject*>& ordered() const { return ordered_; }
    std::size_t liveCount() const { return ordered_.size(); }

    GameObject* resolve(std::uint32_t index, std::uint32_t generation) const {
        return slots_.resolve(index, generation);
    }

    // Changes whenever an object is created or destroyed, shown or hidden, re-parented
    // or given a component: what is active and what may need a start is known until then.
    std::uint64_t* hierarchyEpoch() { return &hierarchyEpoch_; }
    std::uint64_t hierarchyEpochValue() const { return hierarchyEpoch_; }
    // Changes whenever the walk over every object's behaviours would meet others or
    // meet them in another order: an object made, destroyed or reordered, a behaviour
    // added.
    std::uint64_t layoutVersion() const { return layoutVersion_; }
    // Counts every change of any object's transform (see GameObject::placement).
    std::uint64_t* placementClock() { return &placementClock_; }
    void noteLayoutChange() { ++layoutVersion_; }

    // Engine side: carry out the deferred destroys; destroy all but persistent ones.
    void flushDestroys();
    void destroyScene();
    // Everything, persistent objects too: the engine is going away.
    void destroyAll();

private:
    void destroyNow(GameObject* o);
    void rebuildOrder();
    static bool underPersistent(const GameObject* o);

    Engine& engine_;
    ObjectSlots slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<GameObject*> ordered_;  // persistent, then scene
    std::vector<GameObject*> persistentOrder_;
    std::vector<GameObject*> sceneOrder_;
    std::vector<ObjectRef> pendingDestroy_;
    std::uint64_t nextSerial_ = 1;
    bool orderDirty_ = false;
    std::uint64_t hierarchyEpoch_ = 1;
    std::uint64_t layoutVersion_ = 1;
    std::uint64_t placementClock_ = 0;
};

}  // namespace tv
