#pragma once
#include <cstdint>
#include <vector>

#include "world/Handle.hpp"
#include "world/Math.hpp"

namespace tv {

class Collider;
class Rigidbody;

// Trigger overlaps, as Box2D's sensors do them: after each step the overlaps are
// found from each collider's sweep since the last step, compared with the last
// step's, and the begin and end events are delivered after the step in a stable
// order: begins in the order the movement reached them, then ends. A begin only when
// an overlap starts and an end only when it stops: a pair that a begin's handler
// placed back together does not end, and a pair that stays overlapping across a move
// or a jump does not begin again. Sweeping means a fast mover never skips a thin
// collider. Colliders of one object tree (an object and
// its children) never report contacts with each other.
class Physics {
public:
    Vec2 gravity{0, -9.81f};

    // Integrates dynamic bodies, finds contacts and delivers them.
    void step(float dt);

    // Components register themselves when attached and leave when destroyed.
    void add(Collider* c);
    void remove(Collider* c);
    void add(Rigidbody* b) { bodies_.push_back(b); }
    void remove(Rigidbody* b);

    // Narrow-phase tests run by the last step; shows the broad phase at work.
    std::size_t lastPairTests() const { return pairTests_; }

    // Time of first overlap (0..1) of shape a moving a0->a1 against shape b moving
    // b0->b1; negative when they never overlap. Exposed for tests.
    static float sweep(const Collider& a, Vec2 a0, Vec2 a1, const Collider& b, Vec2 b0, Vec2 b1);

private:
    struct Entry {
        Collider* collider;
        std::uint32_t id;
        bool live;  // active this step
        float minX, maxX, minY, maxY;
        Vec2 from, to;
        Vec2 half;  // half extents (a circle's radius in both), worked out once a step
        bool box;
        const void* root;
    };
    struct Pair {
        std::uint64_t key;  // the two ids, lower in the high half
        Collider* a;
        Collider* b;
        friend bool operator<(const Pair& l, const Pair& r) { return l.key < r.key; }
    };
    // A pair the narrow phase tested this step: its entries, lower id first.
    struct Tested {
        std::uint64_t key;
        std::uint32_t first, second;
        bool now;  // overlapping at the step's end
    };
    struct Event {
        Collider* a;
        Collider* b;
        ObjectRef oa, ob;
        float t;
        bool begin;
        std::uint64_t key;
    };
    // sweep() on shapes already measured: a box by its half extents, a circle by its radius.
    static float sweepShapes(bool aBox, Vec2 ha, Vec2 a0, Vec2 a1, bool bBox, Vec2 hb, Vec2 b0, Vec2 b1);
    void gather();
    void broadAndNarrow();
    // Sorts tested_ by key (each pair is tested once a step, so keys are unique).
    void putInKeyOrder();
    void deliver();
    // An overlap of the last step that is gone: its end event.
    void end(const Pair& p);
    static void send(const Event& e);
    static bool stillOverlapping(const Event& e);

    std::vector<Entry> entries_;  // kept sorted by minX between steps
    std::vector<Rigidbody*> bodies_;
    std::vector<Pair> current_;  // overlapping after the last step, sorted by key
    std::vector<Pair> next_;
    std::vector<Tested> tested_;
    std::vector<Tested> sorted_;
    std::vector<std::uint64_t> lastKeys_;  // the last sort's pairs, in the order found
    std::vector<std::uint32_t> keyOrder_;  // and the order that sorted them
    std::vector<Event> events_;
    std::uint32_t nextId_ = 1;
    std::size_t pairTests_ = 0;
};

}  // namespace tv
