#pragma once
#include <cstdint>
#include <vector>

#include "Handle.hpp"
#include "Math.hpp"

namespace tv {

class Collider;
class World;

// Trigger overlaps, Box2D-sensor style: after each step the overlaps are computed
// from each collider's sweep since the last step, compared with the last step's, and
// the begin and end events are delivered after the step in a stable order: begins in
// the order the movement reached them, then ends.
class Physics {
public:
    Vec2 gravity{0, -9.81f};

    // Integrates dynamic bodies, finds contacts and delivers them.
    void step(World& world, float dt);

    std::size_t overlapCount() const { return current_.size(); }
    std::uint64_t stepsRun() const { return steps_; }

    // Time of first overlap (0..1) of a collider moving by `move` against a static one;
    // negative when they never meet. Exposed for tests.
    static float sweep(const Collider& moving, Vec2 from, Vec2 to, const Collider& still, Vec2 stillFrom, Vec2 stillTo);

private:
    struct Entry {
        Collider* collider;
        float minX, maxX, minY, maxY;  // bounds of the whole sweep
        Vec2 from, to;
        std::uint32_t id;
    };
    struct Pair {
        std::uint64_t key;  // lower id in the high half
        Collider* a;
        Collider* b;
        ObjectRef oa, ob;  // a destroyed collider's pair is dropped, never read
        float t;
        friend bool operator<(const Pair& l, const Pair& r) { return l.key < r.key; }
    };
    struct Event {
        Collider* a;
        Collider* b;
        ObjectRef oa, ob;
        float t;
        bool begin;
        std::uint64_t key;
    };
    void gather(World& world);
    void deliver(World& world);

    std::vector<Entry> entries_;
    std::vector<Pair> current_;   // overlapping at the end of the last step, sorted by key
    std::vector<Pair> next_;
    std::vector<Event> events_;
    std::uint32_t nextId_ = 1;
    std::uint64_t steps_ = 0;
};

}  // namespace tv
