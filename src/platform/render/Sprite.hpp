#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/PixelCanvas.hpp"

namespace tv {

// A picture drawn in code. It is painted once, the first time anyone asks for its
// pixels; sprites are compared by identity, as a Colour is "the sprite shown".
class Sprite {
public:
    using Painter = std::function<void(PixelCanvas&)>;
    Sprite(std::uint32_t id, std::string name, int w, int h, float pixelsPerUnit, Painter paint);

    std::uint32_t id() const { return id_; }
    const std::string& name() const { return name_; }
    int width() const { return w_; }
    int height() const { return h_; }
    float pixelsPerUnit() const { return ppu_; }
    // Size in world units at scale 1.
    float worldWidth() const { return static_cast<float>(w_) / ppu_; }
    float worldHeight() const { return static_cast<float>(h_) / ppu_; }
    const std::vector<std::uint32_t>& pixels() const;

private:
    std::uint32_t id_;
    std::string name_;
    int w_, h_;
    float ppu_;
    Painter paint_;
    mutable std::vector<std::uint32_t> cache_;
};

// Every sprite of the game, made once at start-up and never per frame.
class SpriteLibrary {
public:
    const Sprite* add(std::string name, int w, int h, float pixelsPerUnit, Sprite::Painter paint);
    const Sprite* find(std::string_view name) const;
    std::size_t size() const { return sprites_.size(); }

private:
    std::deque<Sprite> sprites_;  // stable addresses
};

}  // namespace tv
