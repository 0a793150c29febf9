/*
 * Puts off painting a sprite until its pixels are first read, and keeps the sprites in one library
 * that lends out pointers to them.
 */
#include "render/Sprite.hpp"

namespace tv {

Sprite::Sprite(std::uint32_t id, std::string name, int w, int h, float pixelsPerUnit, Painter paint)
    : id_(id), name_(std::move(name)), w_(w), h_(h), ppu_(pixelsPerUnit), paint_(std::move(paint)) {}

const std::vector<std::uint32_t>& Sprite::pixels() const {
    if (cache_.empty()) {
        PixelCanvas canvas(w_, h_);
        if (paint_) paint_(canvas);
        cache_ = std::move(canvas.pixels());
    }
    return cache_;
}

const Sprite* SpriteLibrary::add(std::string name, int w, int h, float pixelsPerUnit, Sprite::Painter paint) {
    // Ids count from 1 in order of adding, as the size is read before the new sprite joins.
    sprites_.emplace_back(static_cast<std::uint32_t>(sprites_.size() + 1), std::move(name), w, h, pixelsPerUnit,
                          std::move(paint));
    return &sprites_.back();
}

// Scans in order of adding, so the first of two sprites sharing a name wins.
const Sprite* SpriteLibrary::find(std::string_view name) const {
    for (const Sprite& s : sprites_)
        if (s.name() == name) return &s;
    return nullptr;
}

}  // namespace tv
