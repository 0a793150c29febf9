/*
 * Writes the label and the stored best score once at start, with "0" as the fallback.
 */
#include "play/BestScoreText.hpp"

#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "platform/Text.hpp"

namespace tolvane {

void BestScoreText::onStart() {
    if (text) text->setText(label + std::string(engine().store().getStringView(keys::Best, "0")));
}

}  // namespace tolvane
