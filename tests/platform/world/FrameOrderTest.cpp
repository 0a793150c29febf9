// The order in which the engine calls components, recorded by a probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"

namespace {

using Calls = std::vector<std::string>;

// Writes each call as name and step into a list shared by the probes of a test, so the order of
// entries is the engine's order across objects. The list is held by reference and has to be there
// whenever a probe is called.
class Probe : public tv::Behaviour {
public:
    Probe(Calls& log, std::string name) : log_(log), name_(std::move(name)) {}
    void onCreate() override { log_.push_back(name_ + ".create"); }
    void onStart() override { log_.push_back(name_ + ".start"); }
    void onUpdate() override { log_.push_back(name_ + ".update"); }
    void onFixedUpdate() override { log_.push_back(name_ + ".fixed"); }
    // The other object's name is part of the entry, so each side of a contact can be told apart,
    // as in "mover.enter:wall".
    void onTriggerEnter(tv::Collider& other) override { log_.push_back(name_ + ".enter:" + other.object().name()); }
    void onTriggerExit(tv::Collider& other) override { log_.push_back(name_ + ".exit:" + other.object().name()); }

private:
    Calls& log_;
    std::string name_;
};

struct FrameOrder : ::testing::Test {
    tv::Engine engine;
    Calls calls;
    FrameOrder() { engine.log().setEcho(false); }
    tv::GameObject& probe(const char* name) {
        auto& o = engine.world().create(name);
        o.add<Probe>(calls, name);
        return o;
    }
    // Loads at once, so the create and start entries are already in calls on return. Tests that
    // look at frames clear the list first.
    void onlyScene(std::function<void(tv::Engine&)> build) {
        engine.scenes().add("S", std::move(build));
        engine.loadSceneNow("S");
    }
};

TEST_F(FrameOrder, CreationStepsOfTheWholeSceneRunBeforeAnyStart) {
    onlyScene([&](tv::Engine&) {
        probe("a");
        probe("b");
    });
    // Since b is created before a starts, a start step can rely on objects built after its own.
    EXPECT_EQ(calls, (Calls{"a.create", "b.create", "a.start", "b.start"}));
}

TEST_F(FrameOrder, ClicksThenFixedStepsWithContactsThenUpdatesThenDeferredWork) {
    onlyScene([&](tv::Engine& e) {
        auto& mover = probe("mover");
        mover.add<tv::BoxCollider>(tv::Vec2{1, 1});
        auto& wall = probe("wall");
        // The mover covers -0.5..0.5 and the wall 0..1, so they overlap from the first fixed step
        // on.
        wall.setPosition({0.5f, 0, 0});
        wall.add<tv::BoxCollider>(tv::Vec2{1, 1});
        auto& btn = e.world().create("button", "Untagged", tv::Space::Screen);
        btn.setPosition({100, 100, 0});
        btn.setRectSize({50, 50});
        btn.add<tv::Button>().addListener([this] { calls.push_back("click"); });
    });
    calls.clear();
    engine.input().fingerDown(0, {100, 100});
    engine.runFrame(0.02);
    engine.input().fingerUp(0, {100, 100});
    engine.runFrame(0.02);
    // Two frames in one list, each 0.02 s long and so with one fixed step. The contact begins in
    // the first; the pair still overlaps in the second, which adds neither an enter nor an exit.
    EXPECT_EQ(calls, (Calls{"mover.fixed", "wall.fixed", "mover.enter:wall", "wall.enter:mover", "mover.update",
                            "wall.update",  // the press; the click comes with the release
                            "click", "mover.fixed", "wall.fixed", "mover.update", "wall.update"}));
}

TEST_F(FrameOrder, FixedStepsFollowScaledTimeAndNoneRunAtScaleZero) {
    onlyScene([&](tv::Engine&) { probe("p"); });
    struct Case {
        float scale;
        double frame;
        int frames;
        std::uint64_t fixed;
    };
    // A fixed step is 0.02 s, and the time left over is carried to the next frame: 30 frames of
    // 1/30 s make 1 s and 50 steps, though a single frame holds only 1.67. After the clamp, 1/3 s
    // holds 16 whole steps.
    for (const Case c : {Case{1, 0.02, 10, 10}, Case{1, 0.01, 10, 5}, Case{1, 1.0 / 30, 30, 50}, Case{0, 0.02, 10, 0},
                         Case{1, 5.0, 1, 16}}) {  // a 5 s stall is clamped to 1/3 s
        // A fresh engine for each case, so the step count starts at zero and no time is left over
        // from the case before.
        tv::Engine e;
        e.setTimeScale(c.scale);
        e.scenes().add("S", [](tv::Engine&) {});
        e.loadSceneNow("S");
        for (int i = 0; i < c.frames; ++i) e.runFrame(c.frame);
        EXPECT_EQ(e.fixedStepCount(), c.fixed) << "scale " << c.scale << " frame " << c.frame;
    }
    engine.setTimeScale(0);
    calls.clear();
    engine.runFrame(0.02);
    EXPECT_EQ(calls, (Calls{"p.update"})) << "per-frame steps run at every scale";
    EXPECT_EQ(engine.deltaTime(), 0.0f);
}

TEST_F(FrameOrder, DestroyAndLoadTakeEffectAtTheEndOfTheFrame) {
    tv::ObjectRef doomed;
    engine.scenes().add("Next", [&](tv::Engine&) { probe("next"); });
    onlyScene([&](tv::Engine&) { doomed = probe("doomed").ref(); });
    engine.world().destroy(doomed);
    // No scene has this name. The request does no harm because the next one replaces it before the
    // frame ends.
    engine.loadScene("Nowhere");
    engine.loadScene("Next");  // the last request of a frame wins
    EXPECT_TRUE(doomed) << "still there until the frame ends";
    calls.clear();
    engine.runFrame(0.02);
    EXPECT_FALSE(doomed);
    EXPECT_EQ(engine.activeScene(), "Next");
    // The doomed object still gets all its steps in this frame. The new scene is created and
    // started in the same runFrame, but its first update waits for the next.
    EXPECT_EQ(calls, (Calls{"doomed.fixed", "doomed.update", "next.create", "next.start"}));
}

TEST_F(FrameOrder, PersistentObjectsSurviveLoadsAndAreFoundFirst) {
    engine.scenes().add("Again", [&](tv::Engine& e) { e.world().create("music", "Player"); });
    onlyScene([&](tv::Engine& e) { e.world().create("music", "Player"); });
    tv::ObjectRef first = engine.world().find("music");
    engine.world().markPersistent(first);
    engine.loadScene("Again");
    engine.runFrame(0.02);
    std::vector<tv::ObjectRef> all;
    engine.world().findAllWithTag("Player", all);
    // The kept object and the new scene's own one share name and tag; the kept one has to come
    // first in both kinds of lookup.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].sameAs(first));
    EXPECT_TRUE(engine.world().find("music").sameAs(first));
}

// Marks the object before it persistent during its own step, as the menu does when
// it leaves.
class Keeper : public tv::Behaviour {
public:
    explicit Keeper(Calls& c) : calls(c) {}
    Calls& calls;
    void onUpdate() override {
        calls.push_back("keeper.update");
        // Done on each update, so the second frame marks an object that is persistent already.
        engine().world().markPersistent(engine().world().find("kept"));
    }
};

// Marking changes an object's place in the order while the walk stands on a later one. The walk
// must neither repeat nor skip an object because of it.
TEST_F(FrameOrder, MarkingPersistentDuringAStepRunsNoStepTwice) {
    onlyScene([&](tv::Engine& e) {
        probe("kept");
        e.world().create("keeper").add<Keeper>(calls);
        probe("after");
    });
    calls.clear();
    // Far shorter than a fixed step of 0.02 s, so only updates reach the list.
    engine.runFrame(0.001);
    EXPECT_EQ(calls, (Calls{"kept.update", "keeper.update", "after.update"}));
    calls.clear();
    engine.runFrame(0.001);
    EXPECT_EQ(calls, (Calls{"kept.update", "keeper.update", "after.update"})) << "now found first, as persistent";
}

TEST_F(FrameOrder, InactiveObjectsRunNoStepsAndAreNotFound) {
    onlyScene([&](tv::Engine&) {
        auto& parent = probe("parent");
        auto& child = probe("child");
        child.setParent(&parent);
        // Only the parent is switched off; the child's own flag is untouched, yet it counts as
        // inactive too.
        parent.setActive(false);
    });
    calls.clear();
    engine.runFrame(0.02);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(engine.world().find("child"));
}

// During its update: hides its own object and "hidden", shows "shown", makes "made".
class Switcher : public tv::Behaviour {
public:
    explicit Switcher(Calls& c) : calls(c) {}
    Calls& calls;
    void onUpdate() override {
        calls.push_back("switcher.update");
        object().setActive(false);
        // find passes over inactive objects, so this needs "hidden" to be active still. That holds
        // because the line above lets this update run only once.
        engine().world().find("hidden")->setActive(false);
        // An inactive object cannot be had from find, so "shown" is looked for in the whole
        // ordered list.
        for (tv::GameObject* o : engine().world().ordered())
            if (o->name() == "shown") o->setActive(true);
        if (!engine().world().find("made")) engine().world().create("made").add<Probe>(calls, "made");
    }
};

// Steps that come from a base between the class and Behaviour are still taken.
class FixedOnly : public tv::Behaviour {
public:
    explicit FixedOnly(Calls& c) : calls(c) {}
    Calls& calls;
    void onFixedUpdate() override { calls.push_back("inherited.fixed"); }
};
// Declares no step itself, so looking only at the class's own members would miss the fixed step it
// inherits.
class Inherits : public FixedOnly {
public:
    using FixedOnly::FixedOnly;
};

TEST_F(FrameOrder, AStepSeesWhatEarlierStepsOfTheWalkShowHideAndMake) {
    onlyScene([&](tv::Engine& e) {
        auto& s = e.world().create("switch");
        s.add<Switcher>(calls);
        s.add<Probe>(calls, "sameObject");
        probe("hidden");
        probe("shown");
        e.world().create("inherits").add<Inherits>(calls);
    });
    engine.world().find("shown")->setActive(false);  // started, then hidden
    calls.clear();
    // The fixed steps run before the switch acts, so "hidden" still gets one and "shown" does not.
    // In the updates it is the other way round, as both come after the switch in the walk.
    engine.runFrame(0.02);
    // The switch's own later behaviour runs: its object was reached while active.
    EXPECT_EQ(calls, (Calls{"sameObject.fixed", "hidden.fixed", "inherited.fixed", "switcher.update",
                            "sameObject.update", "shown.update"}));
    calls.clear();
    engine.runFrame(0.02);
    // "made" was built during the last frame's updates, but its create and start run only now,
    // ahead of the fixed steps. The switch and "hidden" are inactive and leave no entries.
    EXPECT_EQ(calls, (Calls{"made.create", "made.start", "shown.fixed", "inherited.fixed", "made.fixed", "shown.update",
                            "made.update"}));
}

TEST(Handles, AReferenceToADestroyedObjectReadsEmptyEvenWhenItsSlotIsReused) {
    tv::Engine engine;
    tv::GameObject& a = engine.world().create("a");
    tv::Ref<Probe> probe;
    Calls calls;
    // The handle pairs the object's reference with the component's address, so it can read empty
    // once the object is gone.
    probe = tv::Ref<Probe>(a.ref(), &a.add<Probe>(calls, "a"));
    tv::ObjectRef ref = a.ref();
    engine.world().destroy(ref);
    // Carries out the destroy now, without a frame. From here on a must not be used, only the
    // handles to it.
    engine.world().flushDestroys();
    // The new object may take the slot a has left, so a handle cannot judge by the slot alone.
    tv::GameObject& b = engine.world().create("b");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_TRUE(b.ref());
}

}  // namespace
