#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace tv {

class GameObject;

// The world's slots of objects, which references read inline (they are read many times
// a frame). A slot is reused with a new generation, so a stale reference reads as
// empty instead of pointing at the newcomer.
struct ObjectSlots {
    struct Slot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots;

    GameObject* resolve(std::uint32_t index, std::uint32_t generation) const {
        if (index >= slots.size()) return nullptr;
        const Slot& s = slots[index];
        return s.generation == generation ? s.object.get() : nullptr;
    }
};

// A generation-checked reference to an object. Once the object is destroyed the
// reference reads as empty, even when its slot is reused by a new object.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const ObjectSlots* slots, std::uint32_t index, std::uint32_t generation)
        : slots_(slots), index_(index), generation_(generation) {}

    GameObject* get() const { return slots_ ? slots_->resolve(index_, generation_) : nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::uint32_t index() const { return index_; }
    bool sameAs(const ObjectRef& o) const {
        return index_ == o.index_ && generation_ == o.generation_ && slots_ == o.slots_;
    }

private:
    const ObjectSlots* slots_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

// A reference to a component; it empties together with its object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(ObjectRef owner, T* component) : owner_(owner), ptr_(component) {}

    T* get() const { return ptr_ && owner_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectRef owner() const { return owner_; }

private:
    ObjectRef owner_;
    T* ptr_ = nullptr;
};

}  // namespace tv
