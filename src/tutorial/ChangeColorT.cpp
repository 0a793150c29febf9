/*
 * Reports the tutorial's colour menu as locked once the hoop sets stopSwitching; with no hoop
 * found it stays unlocked.
 */
#include "tutorial/ChangeColorT.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void ChangeColorT::onStart() {
    ColourMenu::onStart();
    hoopMT = tv::findPartner<HoopMTutorial>(engine(), names::Hoop);
}

bool ChangeColorT::locked() const { return hoopMT && hoopMT->stopSwitching; }

}  // namespace tolvane
