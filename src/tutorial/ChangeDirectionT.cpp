/*
 * Reverses the tutorial hoop's sideways drift when its trigger meets a boundary.
 */
#include "tutorial/ChangeDirectionT.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void ChangeDirectionT::onStart() { hoop = tv::findPartner<HoopMTutorial>(engine(), names::Hoop); }

void ChangeDirectionT::onTriggerEnter(tv::Collider& other) {
    if (other.object().tag() != tags::Bound || !hoop) return;
    // From -5, moving right, to 5, moving left, where drift() can stop it.
    hoop->JumpForce = -hoop->JumpForce;
}

}  // namespace tolvane
