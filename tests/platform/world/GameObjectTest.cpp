// Finding an object's components by type.
#include <gtest/gtest.h>

#include "platform/ui/Button.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"

namespace {

// Has no steps. It is the first Behaviour put on the object, which gives get<tv::Behaviour> one
// right answer.
class Marker : public tv::Behaviour {};

TEST(GameObjectGet, FindsTheFirstOfATypeOrABaseAndSeesComponentsAddedLater) {
    tv::Engine engine;
    tv::GameObject& o = engine.world().create("o");
    tv::GameObject& other = engine.world().create("other");
    // Asked before any collider exists, so that a remembered miss would show up after the add.
    EXPECT_EQ(o.get<tv::Collider>(), nullptr);
    auto& box = o.add<tv::BoxCollider>();
    EXPECT_EQ(o.get<tv::Collider>(), &box) << "a miss asked before is asked again after an add";
    o.add<tv::CircleCollider>();
    EXPECT_EQ(o.get<tv::Collider>(), &box) << "the first one, not the newest";
    EXPECT_EQ(o.get<tv::BoxCollider>(), &box);
    EXPECT_EQ(other.get<tv::Collider>(), nullptr) << "answers are the object's own";
    // More types asked in turn than are kept: each answer still right, twice over.
    auto& marker = o.add<Marker>();
    auto& button = o.add<tv::Button>();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(o.get<tv::BoxCollider>(), &box);
        EXPECT_NE(o.get<tv::CircleCollider>(), nullptr);
        EXPECT_EQ(o.get<Marker>(), &marker);
        EXPECT_EQ(o.get<tv::Behaviour>(), &marker);
        EXPECT_EQ(o.get<tv::Button>(), &button);
        // Never added, so a miss has to stay a miss between the hits around it.
        EXPECT_EQ(o.get<tv::Rigidbody>(), nullptr);
    }
    tv::Ref<tv::Button> ref = o.getRef<tv::Button>();
    engine.world().destroy(o.ref());
    engine.world().flushDestroys();
    // Puts a component of the same type where the old one may have been; the old reference must
    // still read empty and not find this button.
    engine.world().create("reuses the slot").add<tv::Button>();
    EXPECT_FALSE(ref);
}

}  // namespace
