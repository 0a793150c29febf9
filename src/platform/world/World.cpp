/*
 * Objects live in numbered slots, while three lists of plain pointers give the walking orders:
 * scene, persistent, and both together for lookups. Creation fills a slot and appends to the lists
 * at once. Removal and reordering are deferred: destroy and markPersistent leave a note, and
 * flushDestroys acts on it, rebuilding the order before it frees what was queued. destroyNow does
 * the actual removal for single objects, whole scenes and shutdown alike, and must clear an object
 * from the three lists before it is deleted.
 */
#include "world/World.hpp"

#include <algorithm>
#include <cassert>

namespace tv {

World::World(Engine& engine) : engine_(engine) {}

World::~World() {
    // Children first is not needed: components never touch other objects when they go.
    for (auto& s : slots_.slots) s.object.reset();
}

GameObject& World::create(std::string name, std::string tag, Space space, GameObject* parent) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.slots.size());
        slots_.slots.push_back({});
    }
    // Taken after the push_back above, since growing the container may move its slots.
    ObjectSlots::Slot& slot = slots_.slots[index];
    slot.object = std::make_unique<GameObject>(*this, std::move(name), std::move(tag), space);
    GameObject& o = *slot.object;
    // The reference carries the slot's current generation, so one kept from an earlier occupant of
    // a reused slot does not match the new object.
    o.self_ = ObjectRef(&slots_, index, slot.generation);
    o.serial_ = nextSerial_++;
    if (parent) o.setParent(parent);
    // Children are listed here too, even under a persistent parent; rebuildOrder and destroyScene
    // filter those out with underPersistent.
    sceneOrder_.push_back(&o);
    ordered_.push_back(&o);
    ++hierarchyEpoch_;
    ++layoutVersion_;
    return o;
}

ObjectRef World::find(std::string_view name) const {
    for (GameObject* o : ordered_)
        if (o->name() == name && o->activeInHierarchy()) return o->ref();
    return {};
}

ObjectRef World::findWithTag(std::string_view tag) const {
    for (GameObject* o : ordered_)
        if (o->tag() == tag && o->activeInHierarchy()) return o->ref();
    return {};
}

void World::findAllWithTag(std::string_view tag, std::vector<ObjectRef>& out) const {
    out.clear();
    for (GameObject* o : ordered_)
        if (o->tag() == tag && o->activeInHierarchy()) out.push_back(o->ref());
}

void World::destroy(ObjectRef ref) {
    GameObject* o = ref.get();
    if (!o || o->destroyPending_) return;
    // The flag keeps a second call from queueing the object again. Until the flush it stays in the
    // lists, so lookups can still find it.
    o->destroyPending_ = true;
    pendingDestroy_.push_back(ref);
}

void World::markPersistent(ObjectRef ref) {
    GameObject* o = ref.get();
    if (!o) return;
    // Only a root survives on its own; a child goes with its parent.
    while (o->parent()) o = o->parent();
    if (o->persistent_) return;
    o->persistent_ = true;
    sceneOrder_.erase(std::remove(sceneOrder_.begin(), sceneOrder_.end(), o), sceneOrder_.end());
    persistentOrder_.push_back(o);
    // The lookup order changes at the end of the frame: the frame loop may be walking
    // it right now, and a reorder mid-walk would run some steps twice.
    orderDirty_ = true;
}

bool World::underPersistent(const GameObject* o) {
    // Starts at the parent, so a persistent root itself gives false. Such roots have already left
    // sceneOrder_, which is the list this test is used on.
    for (const GameObject* a = o->parent(); a; a = a->parent())
        if (a->persistent_) return true;
    return false;
}

void World::rebuildOrder() {
    ++layoutVersion_;
    ordered_.clear();
    // Persistent roots with their descendants, in marking order, then the scene.
    std::vector<GameObject*> stack;
    auto addTree = [&](GameObject* root) {
        stack.assign(1, root);
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            ordered_.push_back(o);
            const auto& ch = o->children();
            // Pushed last to first because the stack pops from its end: with children A and B, A
            // and its whole subtree come out before B.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                if (GameObject* c = it->get()) stack.push_back(c);
        }
    };
    for (GameObject* p : persistentOrder_) addTree(p);
    for (GameObject* o : sceneOrder_)
        if (!underPersistent(o)) ordered_.push_back(o);
}

void World::destroyNow(GameObject* o) {
    // Children go with their parent.
    while (!o->children_.empty()) {
        GameObject* c = o->children_.back().get();
        o->children_.pop_back();
        if (c) {
            // The child is cut loose before the recursion, so its own call finds no parent and
            // leaves the list being emptied here alone.
            c->parent_ = ObjectRef();
            c->parentPtr_ = nullptr;
            destroyNow(c);
        }
    }
    if (GameObject* p = o->parent()) {
        auto& ch = p->children_;
        ch.erase(std::remove_if(ch.begin(), ch.end(), [&](const ObjectRef& r) { return r.sameAs(o->self_); }),
                 ch.end());
    }
    auto drop = [o](std::vector<GameObject*>& v) { v.erase(std::remove(v.begin(), v.end(), o), v.end()); };
    drop(sceneOrder_);
    drop(persistentOrder_);
    drop(ordered_);
    // Bump the slot's generation so every reference to the object reads as empty.
    const std::uint32_t i = o->self_.index();
    assert(slots_.slots[i].object.get() == o && "destroying an object the world does not own");
    // Done before the object is deleted, so references already read as empty while its destructor
    // runs.
    slots_.slots[i].generation++;
    ++hierarchyEpoch_;
    ++layoutVersion_;
    auto doomed = std::move(slots_.slots[i].object);
    freeSlots_.push_back(i);
    doomed.reset();
}

void World::flushDestroys() {
    if (orderDirty_) {
        orderDirty_ = false;
        rebuildOrder();
    }
    // Runs until the queue is empty, so destroys queued by a destructor are carried out in the
    // same flush. An object that already went with its parent resolves to null and is skipped.
    while (!pendingDestroy_.empty()) {
        ObjectRef r = pendingDestroy_.back();
        pendingDestroy_.pop_back();
        if (GameObject* o = r.get()) destroyNow(o);
    }
}

void World::destroyAll() {
    flushDestroys();
    while (!ordered_.empty()) {
        GameObject* o = ordered_.front();
        while (o->parent()) o = o->parent();
        destroyNow(o);
    }
    persistentOrder_.clear();
}

void World::destroyScene() {
    flushDestroys();
    // Roots only: destroyNow takes the children along.
    while (true) {
        GameObject* victim = nullptr;
        for (GameObject* o : sceneOrder_)
            if (!o->parent() && !underPersistent(o)) {
                victim = o;
                break;
            }
        if (!victim) break;
        // The search starts over after each removal, because destroyNow edits sceneOrder_ and
        // would invalidate a running loop.
        destroyNow(victim);
    }
}

}  // namespace tv
