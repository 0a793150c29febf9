#include "world/Physics.hpp"

#include <algorithm>
#include <cmath>

#include "world/Collider.hpp"
#include "world/GameObject.hpp"

namespace tv {

namespace {

constexpr float kMiss = -1.0f;

// Entry time in [0, 1] of the point p0 + t*d into the open box |x| < h.x, |y| < h.y.
float rayBox(Vec2 p0, Vec2 d, Vec2 h) {
    float tmin = 0.0f, tmax = 1.0f;
    const float p[2] = {p0.x, p0.y}, dd[2] = {d.x, d.y}, hh[2] = {h.x, h.y};
    for (int i = 0; i < 2; ++i) {
        if (dd[i] == 0.0f) {
            if (!(std::fabs(p[i]) < hh[i])) return kMiss;
            continue;
        }
        float t1 = (-hh[i] - p[i]) / dd[i];
        float t2 = (hh[i] - p[i]) / dd[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (!(tmin < tmax)) return kMiss;
    }
    return tmin;
}

// Entry time in [0, 1] of p0 + t*d into the open disc of radius r about c.
float rayCircle(Vec2 p0, Vec2 d, Vec2 c, float r) {
    const Vec2 m = p0 - c;
    const float cc = m.x * m.x + m.y * m.y - r * r;
    if (cc < 0.0f) return 0.0f;
    const float a = d.x * d.x + d.y * d.y;
    if (a == 0.0f) return kMiss;
    const float b = 2.0f * (m.x * d.x + m.y * d.y);
    const float disc = b * b - 4.0f * a * cc;
    if (disc <= 0.0f) return kMiss;
    const float t = (-b - std::sqrt(disc)) / (2.0f * a);
    return t >= 0.0f && t <= 1.0f ? t : kMiss;
}

float earliest(float a, float b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

// A circle of radius r swept against a box: the rounded box is the union of two
// widened boxes and four corner discs, so its entry time is the earliest of theirs.
float rayRoundedBox(Vec2 p0, Vec2 d, Vec2 h, float r) {
    float t = rayBox(p0, d, {h.x + r, h.y});
    t = earliest(t, rayBox(p0, d, {h.x, h.y + r}));
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) t = earliest(t, rayCircle(p0, d, {sx * h.x, sy * h.y}, r));
    return t;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

const void* rootOf(const GameObject& o) {
    const GameObject* r = &o;
    while (r->parent()) r = r->parent();
    return r;
}

}  // namespace

float Physics::sweepShapes(bool aBox, Vec2 ha, Vec2 a0, Vec2 a1, bool bBox, Vec2 hb, Vec2 b0, Vec2 b1) {
    // b stands still; a moves by the relative motion.
    const Vec2 p0 = a0 - b0;
    const Vec2 d = (a1 - b1) - p0;
    if (aBox && bBox) return rayBox(p0, d, {ha.x + hb.x, ha.y + hb.y});
    if (!aBox && !bBox) return rayCircle(p0, d, {0, 0}, ha.x + hb.x);
    if (aBox) return rayRoundedBox(Vec2{0, 0} - p0, Vec2{0, 0} - d, ha, hb.x);
    return rayRoundedBox(p0, d, hb, ha.x);
}

float Physics::sweep(const Collider& a, Vec2 a0, Vec2 a1, const Collider& b, Vec2 b0, Vec2 b1) {
    return sweepShapes(a.shape() == Collider::Shape::Box, a.halfExtents(), a0, a1, b.shape() == Collider::Shape::Box,
                       b.halfExtents(), b0, b1);
}

void Physics::add(Collider* c) {
    Entry e{};
    e.collider = c;
    e.id = nextId_++;
    entries_.push_back(e);
}

void Physics::remove(Collider* c) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [c](const Entry& e) { return e.collider == c; }),
                   entries_.end());
    // A destroyed collider's pairs go silently; nobody is left to tell on its side.
    current_.erase(
        std::remove_if(current_.begin(), current_.end(), [c](const Pair& p) { return p.a == c || p.b == c; }),
        current_.end());
    for (Event& ev : events_)
        if (ev.a == c || ev.b == c) ev.a = ev.b = nullptr;
}

void Physics::remove(Rigidbody* b) { bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end()); }

void Physics::step(float dt) {
    for (Rigidbody* body : bodies_) {
        if (body->bodyType != Rigidbody::Type::Dynamic || !body->object().activeInHierarchy()) continue;
        body->velocity = body->velocity + gravity * (body->gravityScale * dt);
        body->object().shift({body->velocity.x * dt, body->velocity.y * dt, 0});
    }
    // Room for every collider to touch four others at once, made in the first step of
    // a scene, so a run's busiest moments do not grow the lists mid-play.
    const std::size_t room = 4 * entries_.size();
    if (next_.capacity() < room) {
        current_.reserve(room);
        next_.reserve(room);
        tested_.reserve(room);
        sorted_.reserve(room);
        lastKeys_.reserve(room);
        keyOrder_.reserve(room);
        events_.reserve(room);
    }
    gather();
    broadAndNarrow();
    deliver();
}

void Physics::gather() {
    for (Entry& e : entries_) {
        Collider& c = *e.collider;
        e.live = c.object().activeInHierarchy();
        const Collider::Extent x = c.extent();
        e.to = x.center;
        e.from = c.sweepValid ? c.sweepFrom : e.to;
        c.sweepFrom = e.to;
        c.sweepValid = true;
        const Vec2 h = x.half;
        e.half = h;
        e.box = c.shape() == Collider::Shape::Box;
        e.minX = std::min(e.from.x, e.to.x) - h.x;
        e.maxX = std::max(e.from.x, e.to.x) + h.x;
        e.minY = std::min(e.from.y, e.to.y) - h.y;
        e.maxY = std::max(e.from.y, e.to.y) + h.y;
        e.root = rootOf(c.object());
    }
    // Insertion sort: the order barely changes from one step to the next.
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (!(entries_[i - 1].minX > entries_[i].minX)) continue;  // in place: nothing to move
        Entry e = entries_[i];
        std::size_t j = i;
        while (j > 0 && entries_[j - 1].minX > e.minX) {
            entries_[j] = entries_[j - 1];
            --j;
        }
        entries_[j] = e;
    }
}

void Physics::broadAndNarrow() {
    next_.clear();
    events_.clear();
    tested_.clear();
    pairTests_ = 0;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& a = entries_[i];
        if (!a.live) continue;
        for (std::size_t j = i + 1; j < n && entries_[j].minX < a.maxX; ++j) {
            const Entry& b = entries_[j];
            if (!b.live || a.root == b.root) continue;
            if (!(b.minY < a.maxY && a.minY < b.maxY)) continue;
            if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
            ++pairTests_;
            // Two boxes (nearly every pair) overlap by their extents; the sweep
            // answers for circles.
            const bool now = a.box && b.box ? std::fabs(a.to.x - b.to.x) < a.half.x + b.half.x &&
                                                  std::fabs(a.to.y - b.to.y) < a.half.y + b.half.y
                                            : sweepShapes(a.box, a.half, a.to, a.to, b.box, b.half, b.to, b.to) == 0.0f;
            // Keep the lower id first so both sides always see the same order.
            const bool aFirst = a.id < b.id;
            tested_.push_back({pairKey(a.id, b.id), static_cast<std::uint32_t>(aFirst ? i : j),
                               static_cast<std::uint32_t>(aFirst ? j : i), now});
        }
    }
    // The tested pairs and the last step's overlaps, both by key, walked side by side:
    // which pairs were touching, which begin and which end.
    putInKeyOrder();
    auto last = current_.begin();
    for (const Tested& p : tested_) {
        for (; last != current_.end() && last->key < p.key; ++last) end(*last);
        const bool was = last != current_.end() && last->key == p.key;
        const Entry& a = entries_[p.first];
        const Entry& b = entries_[p.second];
        if (p.now) next_.push_back({p.key, a.collider, b.collider});
        if (was) {
            if (!p.now) end(*last);
            ++last;
            continue;
        }
        // Neither moved and they do not touch: nothing began.
        if (!p.now && a.from == a.to && b.from == b.to) continue;
        const float t = sweepShapes(a.box, a.half, a.from, a.to, b.box, b.half, b.from, b.to);
        if (t < 0.0f && !p.now) continue;
        Collider* ca = a.collider;
        Collider* cb = b.collider;
        events_.push_back({ca, cb, ca->object().ref(), cb->object().ref(), t < 0.0f ? 0.0f : t, true, p.key});
        // Passed right through within the step: the contact began and ended.
        if (!p.now) events_.push_back({ca, cb, ca->object().ref(), cb->object().ref(), 2.0f, false, p.key});
    }
    // Overlaps of the last step that were not tested now end too.
    for (; last != current_.end(); ++last) end(*last);
    current_.swap(next_);
    // A total order (time, then pair, begins first), so no stable sort and its
    // temporary buffer are needed.
    std::sort(events_.begin(), events_.end(), [](const Event& l, const Event& r) {
        if (l.t != r.t) return l.t < r.t;
        if (l.key != r.key) return l.key < r.key;
        return l.begin && !r.begin;
    });
}

void Physics::putInKeyOrder() {
    // From one step to the next the broad phase mostly finds the same pairs in the same
    // order: then the last step's sorting order serves again, without a sort.
    const std::size_t n = tested_.size();
    bool same = n == lastKeys_.size();
    for (std::size_t i = 0; same && i < n; ++i) same = tested_[i].key == lastKeys_[i];
    if (!same) {
        lastKeys_.resize(n);
        keyOrder_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            lastKeys_[i] = tested_[i].key;
            keyOrder_[i] = static_cast<std::uint32_t>(i);
        }
        std::sort(keyOrder_.begin(), keyOrder_.end(),
                  [this](std::uint32_t l, std::uint32_t r) { return lastKeys_[l] < lastKeys_[r]; });
    }
    sorted_.resize(n);
    for (std::size_t i = 0; i < n; ++i) sorted_[i] = tested_[keyOrder_[i]];
    tested_.swap(sorted_);
}

void Physics::end(const Pair& p) {
    events_.push_back({p.a, p.b, p.a->object().ref(), p.b->object().ref(), 3.0f, false, p.key});
}

void Physics::send(const Event& e) {
    GameObject* oa = e.oa.get();
    GameObject* ob = e.ob.get();
    if (!oa || !ob || !e.a || !e.b) return;
    auto tell = [&e](GameObject& self, Collider& other) {
        if (!self.activeInHierarchy()) return;
        for (Behaviour* b : self.behaviours()) {
            if (e.begin)
                b->onTriggerEnter(other);
            else
                b->onTriggerExit(other);
        }
    };
    tell(*oa, *e.b);
    // The first side may have destroyed or disabled things; look again.
    if (e.oa.get() && e.ob.get() && e.a && e.b) tell(*ob, *e.a);
}

bool Physics::stillOverlapping(const Event& e) {
    const GameObject* oa = e.oa.get();
    const GameObject* ob = e.ob.get();
    if (!oa || !ob || !e.a || !e.b || !oa->activeInHierarchy() || !ob->activeInHierarchy()) return false;
    const Vec2 ca = e.a->center(), cb = e.b->center();
    return sweep(*e.a, ca, ca, *e.b, cb, cb) == 0.0f;
}

void Physics::deliver() {
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        // Ends come after every begin of the step. A begin's handler may have placed
        // the pair back together (the judge centres the hoop on the arrow): then the
        // overlap never stopped, so it does not end, and the next step must not see
        // it begin again.
        if (!e.begin && stillOverlapping(e)) {
            const Pair p{e.key, e.a, e.b};
            const auto at = std::lower_bound(current_.begin(), current_.end(), p);
            if (at == current_.end() || at->key != e.key) current_.insert(at, p);
            continue;
        }
        send(e);
    }
    events_.clear();
}

}  // namespace tv
