/*
 * Compares the run's shown score with the stored best and drives the banner. onStart reads the
 * best once and notes the score text's version, so onUpdate parses the text again only after it
 * changes. The stored value is not written here, and text that does not parse counts as 0.
 */
#include "play/BestScoreText.hpp"

#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

void BestScoreText::onStart() {
    const std::string stored(engine().store().getStringView(keys::Best, "0"));
    best_ = parseScoreText(stored).value_or(0);
    passed_ = false;
    left_ = 0;
    seenVersion_ = score ? score->version() : 0;
    if (text) text->setText(label + stored);
    if (banner) banner->object().setActive(false);
}

void BestScoreText::onUpdate() {
    if (score && score->version() != seenVersion_) {
        seenVersion_ = score->version();
        const int now = parseScoreText(score->text()).value_or(0);
        if (now > best_) {
            if (text) text->setText(label + std::to_string(now));
            // A first game has no best to pass: nothing to celebrate yet.
            if (!passed_ && banner && best_ > 0) {
                left_ = bannerFrames;
                banner->object().setActive(true);
            }
            passed_ = true;
        }
    }
    if (left_ <= 0 || !banner) return;
    --left_;
    tv::Color c = banner->color();
    const int fade = bannerFrames / 3;
    // Integer fade: with bannerFrames 90, fade is 30, so alpha stays 255 down to left_ 30, is 127
    // at 15 and reaches 0 as the banner is hidden.
    c.a = static_cast<std::uint8_t>(left_ >= fade || fade <= 0 ? 255 : 255 * left_ / fade);
    banner->setColor(c);
    if (left_ == 0) banner->object().setActive(false);
}

}  // namespace tolvane
