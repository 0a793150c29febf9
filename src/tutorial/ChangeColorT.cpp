/*
 * Locks the tutorial's colour buttons while its hoop partner has stopSwitching set; with no
 * partner found, they stay unlocked.
 */
#include "tutorial/ChangeColorT.hpp"

#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void ChangeColorT::onStart() {
    ColourMenu::onStart();
    hoopMT = tv::findPartner<HoopMTutorial>(engine(), names::Hoop);
}

bool ChangeColorT::locked() const { return hoopMT && hoopMT->stopSwitching; }

}  // namespace tolvane
