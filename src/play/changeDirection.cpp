/*
 * Changes the hoops' shared drift speeds as a post meets boundaries and slow-down zones. onUpdate
 * saves both speeds until staying is set, and onTriggerExit writes them back.
 */
#include "play/changeDirection.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "play/HoopMovement.hpp"

namespace tolvane {

namespace {
constexpr float kSlowDown = 0.8f;
}

void changeDirection::onStart() { hoopM = tv::findPartner<HoopMovement>(engine(), names::Hoop); }

void changeDirection::onUpdate() {
    if (!hoopM || staying) return;
    saver1 = hoopM->JumpForce;
    saver2 = hoopM->jmpF2;
}

void changeDirection::onTriggerEnter(tv::Collider& other) {
    if (!hoopM) return;
    const std::string& own = object().tag();
    const std::string& tag = other.object().tag();
    if (own == tags::SideHoop && tag == tags::Bound) hoopM->JumpForce = -hoopM->JumpForce;
    if (own == tags::SideHoop2 && tag == tags::Bound) hoopM->jmpF2 = -hoopM->jmpF2;
    if (tag == tags::HoopSlower && hoopM->secondHoopEnter) {
        engine().log().debug("Enter");
        // Stops onUpdate from saving the slowed values: a speed of 5 drops to 4 here, and leaving
        // restores the saved 5.
        staying = true;
        hoopM->JumpForce *= kSlowDown;
        hoopM->jmpF2 *= kSlowDown;
    }
}

void changeDirection::onTriggerExit(tv::Collider& other) {
    if (!hoopM) return;
    // With canBeHitted false nothing is restored and staying remains set; HoopMovement clears it
    // at the next respawn.
    if (other.object().tag() == tags::HoopSlower && hoopM->secondHoopEnter && hoopM->canBeHitted) {
        engine().log().debug("Leave");
        hoopM->JumpForce = saver1;
        hoopM->jmpF2 = saver2;
        staying = false;
    }
}

}  // namespace tolvane
