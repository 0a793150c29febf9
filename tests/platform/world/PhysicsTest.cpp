#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"

namespace {

// Records the tags it meets, in order.
class Recorder : public tv::Behaviour {
public:
    std::vector<std::string> seen;
    void onTriggerEnter(tv::Collider& other) override { seen.push_back("+" + other.object().tag()); }
    void onTriggerExit(tv::Collider& other) override { seen.push_back("-" + other.object().tag()); }
};

// Moves up at a fixed speed per second of frame time, as the arrow does.
class Riser : public tv::Behaviour {
public:
    float speed = 25;
    void onUpdate() override { object().translate({0, speed * engine().deltaTime(), 0}); }
};

struct FlightScene {
    tv::Engine engine;
    Recorder* arrow = nullptr;
    FlightScene() {
        engine.log().setEcho(false);
        engine.scenes().add("S", [this](tv::Engine& e) {
            auto& a = e.world().create("arrow");
            a.setPosition({0, -3, 0});
            a.add<tv::BoxCollider>(tv::Vec2{0.2f, 1.2f});
            arrow = &a.add<Recorder>();
            a.add<Riser>();
            auto& hoop = e.world().create("hoop");
            hoop.setPosition({0, 2, 0});
            // A thin centre inside a thin ring, as the hoop is built.
            auto& center = e.world().create("center", "Center", tv::Space::World, &hoop);
            center.add<tv::BoxCollider>(tv::Vec2{0.3f, 0.05f});
            auto& ring = e.world().create("ring", "Circle", tv::Space::World, &hoop);
            ring.setLocalPosition({0, 0.3f, 0});
            ring.add<tv::BoxCollider>(tv::Vec2{1.2f, 0.05f});
        });
        engine.loadSceneNow("S");
    }
};

TEST(Flight, AFastArrowMeetsCentreThenRingAtEveryFrameRate) {
    for (int fps : {30, 60, 144, 240}) {
        FlightScene f;
        for (int i = 0; i < 3 * fps; ++i) f.engine.runFrame(1.0 / fps);
        EXPECT_EQ(f.arrow->seen, (std::vector<std::string>{"+Center", "+Circle", "-Center", "-Circle"}))
            << fps << " fps";
    }
}

TEST(Sweep, TimeOfFirstContactForEachShapePair) {
    tv::Engine e;
    auto& a = e.world().create("a");
    auto& box = a.add<tv::BoxCollider>(tv::Vec2{1, 1});
    auto& b = e.world().create("b");
    auto& circle = b.add<tv::CircleCollider>(0.5f);
    struct Case {
        const tv::Collider* moving;
        const tv::Collider* still;
        tv::Vec2 from, to, at;
        float t;
    };
    // Moving from x = -4 to +4 past something at the origin; contact when the gap closes.
    for (const Case& c : {Case{&box, &box, {-4, 0}, {4, 0}, {0, 0}, 3.0f / 8},
                          Case{&circle, &circle, {-4, 0}, {4, 0}, {0, 0}, 3.0f / 8},
                          Case{&box, &circle, {-4, 0}, {4, 0}, {0, 0}, 3.0f / 8},
                          Case{&circle, &box, {-4, 0}, {4, 0}, {0, 0}, 3.0f / 8},
                          // a circle passing a box corner diagonally only touches the rounded corner
                          Case{&circle, &box, {-2, 1.2f}, {2, 1.2f}, {0, 0}, -1.0f},
                          Case{&box, &box, {-4, 2}, {4, 2}, {0, 0}, -1.0f}}) {
        const float t = tv::Physics::sweep(*c.moving, c.from, c.to, *c.still, c.at, c.at);
        EXPECT_NEAR(t, c.t, 1e-5) << "from " << c.from.x << "," << c.from.y;
    }
}

TEST(Broadphase, CostPerColliderStaysFlatWhenCollidersAreSpreadOut) {
    for (int n : {10, 100, 1000}) {
        tv::Engine e;
        for (int i = 0; i < n; ++i) {
            auto& o = e.world().create("c");
            o.setPosition({static_cast<float>(i) * 2.0f, 0, 0});
            o.add<tv::BoxCollider>(tv::Vec2{1, 1});
        }
        e.physics().step(0.02f);
        EXPECT_EQ(e.physics().lastPairTests(), 0u) << n << " colliders apart need no pair tests";
    }
}

TEST(Bodies, ADynamicBodyFallsUnderGravityAndAKinematicOneStays) {
    tv::Engine e;
    auto& falling = e.world().create("f");
    falling.add<tv::Rigidbody>().bodyType = tv::Rigidbody::Type::Dynamic;
    auto& still = e.world().create("s");
    still.add<tv::Rigidbody>();
    for (int i = 0; i < 50; ++i) e.physics().step(0.02f);
    EXPECT_NEAR(falling.position().y, -0.5f * 9.81f * 1.0f, 0.15f);
    EXPECT_EQ(still.position().y, 0.0f);
}

TEST(Teleport, APlacedColliderDoesNotSweepThroughWhatLiesBetween) {
    tv::Engine e;
    e.log().setEcho(false);
    Recorder* rec = nullptr;
    e.scenes().add("S", [&](tv::Engine& en) {
        auto& a = en.world().create("arrow");
        a.setPosition({0, 5, 0});
        a.add<tv::BoxCollider>(tv::Vec2{0.2f, 0.2f});
        rec = &a.add<Recorder>();
        auto& wall = en.world().create("wall", "Wall");
        wall.add<tv::BoxCollider>(tv::Vec2{3, 0.1f});
    });
    e.loadSceneNow("S");
    e.runFrame(0.02);
    e.world().find("arrow")->setPosition({0, -5, 0});
    e.runFrame(0.02);
    EXPECT_TRUE(rec->seen.empty());
}

}  // namespace

// An arrow that clips the corner of a drifting centre within one step, and a handler
// that then places the centre on the arrow's line, as the judge does.
class Centring : public Recorder {
public:
    tv::GameObject* hoop = nullptr;
    void onTriggerEnter(tv::Collider& other) override {
        Recorder::onTriggerEnter(other);
        hoop->setPosition({object().position().x, hoop->position().y, 0});
    }
};

TEST(Contacts, APairPlacedBackTogetherByItsBeginNeitherEndsNorBeginsAgain) {
    // Start offsets from a clean pass to one where the drift carries the centre past the
    // arrow within the step in which the arrow reaches it.
    for (float x0 : {0.3f, 0.0f, -0.1f, -0.2f}) {
        tv::Engine e;
        e.log().setEcho(false);
        auto& arrow = e.world().create("arrow");
        arrow.setPosition({0, -1, 0});
        arrow.add<tv::BoxCollider>(tv::Vec2{0.12f, 1.3f});
        auto& rec = arrow.add<Centring>();
        auto& hoop = e.world().create("hoop");
        hoop.setPosition({x0, 0, 0});
        e.world().create("centre", "Center", tv::Space::World, &hoop).add<tv::BoxCollider>(tv::Vec2{0.5f, 0.3f});
        rec.hoop = &hoop;
        e.physics().step(0.02f);
        for (int i = 0; i < 12; ++i) {
            arrow.translate({0, 0.5f, 0});
            if (rec.seen.empty()) hoop.translate({-0.25f, 0, 0});
            e.physics().step(0.02f);
        }
        EXPECT_EQ(rec.seen, (std::vector<std::string>{"+Center", "-Center"})) << "from x " << x0;
    }
}

// Box2D's sensor rule: one begin when an overlap starts and one end when it stops,
// however the pair gets there, by a move (swept) or a jump (placed).
TEST(Contacts, APairThatStaysOverlappingAcrossMovesAndJumpsBeginsAndEndsOnce) {
    tv::Engine e;
    e.log().setEcho(false);
    auto& arrow = e.world().create("arrow");
    arrow.add<tv::BoxCollider>(tv::Vec2{0.2f, 1.2f});
    auto& rec = arrow.add<Recorder>();
    auto& centre = e.world().create("centre", "Center");
    centre.setPosition({3, 0, 0});
    centre.add<tv::BoxCollider>(tv::Vec2{0.5f, 0.3f});
    e.physics().step(0.02f);
    centre.setPosition({0.1f, 0, 0});  // jumps onto the arrow
    e.physics().step(0.02f);
    ASSERT_EQ(rec.seen, (std::vector<std::string>{"+Center"}));
    centre.translate({-0.2f, 0, 0});  // moves across, still overlapping
    e.physics().step(0.02f);
    centre.setPosition({0.05f, 0.1f, 0});  // jumps within the overlap
    e.physics().step(0.02f);
    arrow.translate({0, 0.5f, 0});
    e.physics().step(0.02f);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"+Center"}));
    centre.setPosition({3, 0, 0});  // jumps away
    e.physics().step(0.02f);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"+Center", "-Center"}));
}

namespace {

// What the physics step sees of a collider, against what its object says now.
void expectFresh(const tv::Collider& c, const char* after) {
    const tv::Collider::Extent x = c.extent();
    EXPECT_EQ(x.center, c.center()) << "after " << after;
    EXPECT_EQ(x.half, c.halfExtents()) << "after " << after;
}

TEST(Extent, FollowsEveryChangeOfTheObjectItsParentsAndTheColliderItself) {
    tv::Engine e;
    auto& top = e.world().create("top");
    auto& other = e.world().create("other");
    other.setPosition({-4, 2, 0});
    auto& holder = e.world().create("holder", "Untagged", tv::Space::World, &top);
    auto& box = holder.add<tv::BoxCollider>(tv::Vec2{1, 2});
    auto& circle = holder.add<tv::CircleCollider>(0.5f);
    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"nothing", [] {}},
        {"the top placed",
         [&] {
             top.setPosition({1, 2, 0});
         }},
        {"the top moved",
         [&] {
             top.translate({0.5f, 0, 0});
         }},
        {"the top turned", [&] { top.rotate(30.0f); }},
        {"the top scaled",
         [&] {
             top.setLocalScale({2, -3, 1});
         }},
        {"the holder moved locally",
         [&] {
             holder.setLocalPosition({1, 1, 0});
         }},
        {"the holder shifted",
         [&] {
             holder.shift({0, -1, 0});
         }},
        {"the holder scaled",
         [&] {
             holder.setLocalScale({0.5f, 0.5f, 1});
         }},
        {"the holder given another parent", [&] { holder.setParent(&other); }},
        {"the holder's new parent moved",
         [&] {
             other.translate({0, 3, 0});
         }},
        {"the offset changed",
         [&] {
             box.offset = {0.25f, -0.5f};
         }},
        {"the size changed",
         [&] {
             box.size = {3, 1};
         }},
        {"the radius changed", [&] { circle.radiusLocal = 2.0f; }},
        {"the holder made a root", [&] { holder.setParent(nullptr); }},
    };
    for (const Change& c : changes) {
        expectFresh(box, "a first look");  // kept from the look before the change
        expectFresh(circle, "a first look");
        c.make();
        expectFresh(box, c.what);
        expectFresh(circle, c.what);
    }
}

}  // namespace
