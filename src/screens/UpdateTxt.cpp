/*
 * Copies one text and its active flag to another every frame.
 */
#include "screens/UpdateTxt.hpp"

#include "platform/world/GameObject.hpp"

namespace tolvane {

void UpdateTxt::onUpdate() {
    if (!t1 || !t2) return;
    t2->setText(t1->text());
    t2->object().setActive(t1->object().activeSelf());
}

}  // namespace tolvane
