#pragma once
#include <cstdint>

namespace tv {

class GameObject;
class World;

// A generation-checked reference to an object. Once the object is destroyed the
// reference reads as empty, even when its slot is reused by a new object.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(World* world, std::uint32_t index, std::uint32_t generation)
        : world_(world), index_(index), generation_(generation) {}

    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::uint32_t index() const { return index_; }
    bool sameAs(const ObjectRef& o) const {
        return index_ == o.index_ && generation_ == o.generation_ && world_ == o.world_;
    }

private:
    World* world_ = nullptr;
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
