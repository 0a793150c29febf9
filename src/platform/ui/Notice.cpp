/*
 * Queues texts for the player and draws the front one until its time is up. told_ keeps a text
 * after it leaves the queue, so a repeat is dropped.
 */
#include "ui/Notice.hpp"

#include "render/Renderer.hpp"

namespace tv {

void Notice::tell(std::string_view words) {
    if (words.empty() || told_.find(words) != told_.end()) return;
    told_.emplace(words);
    queue_.emplace_back(words);
}

void Notice::advance(double seconds) {
    if (queue_.empty()) return;
    shownFor_ += seconds;
    if (shownFor_ < kShowSeconds) return;
    // Back to zero, not less kShowSeconds: a long frame drops one notice at most.
    shownFor_ = 0;
    queue_.pop_front();
    // Notices share one cache id, so the version must move on with the text.
    ++version_;
}

void Notice::draw(Renderer& r, int screenW, int screenH) const {
    if (queue_.empty()) return;
    const float w = static_cast<float>(screenW), h = static_cast<float>(screenH);
    const float k = h / 1920.0f, band = 320 * k;
    // A band over the top of the screen, clear of the play area's middle.
    r.drawRect({w / 2, h - band / 2}, {w, band}, {16, 18, 26, 235});
    constexpr std::uint64_t kCacheId = 0xC0FFEE0000000000ull;  // far from the objects' ids
    r.drawText({kCacheId,
                version_,
                queue_.front(),
                static_cast<int>(34 * k + 0.5f),
                {255, 236, 170, 255},
                {w / 2, h - band / 2},
                {w * 0.92f, band * 0.9f},
                TextAlign::Center,
                false});
}

}  // namespace tv
