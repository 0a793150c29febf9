/*
 * Builds the scenes' objects in the engine's world and hangs components on them. World objects
 * start in object(), which sprite() extends, and screen objects start in ui(); the other helpers
 * add a component to an object they are given and return it, so a caller can go on setting fields.
 * The scale factors are fixed at construction from the screen size, so a kit serves the one size
 * it was made with.
 */
#include "scenes/SceneKit.hpp"

#include <algorithm>

namespace tolvane {

// W and H are declared before k and ky, so they are set by the time the factors read them. On a
// 1080 x 2400 screen k is min(1, 1.25) = 1 while ky is 1.25.
SceneKit::SceneKit(tv::Engine& e)
    : engine(e),
      W(static_cast<float>(e.screenWidth())),
      H(static_cast<float>(e.screenHeight())),
      k(std::min(W / 1080.0f, H / 1920.0f)),
      ky(H / 1920.0f) {}

tv::GameObject& SceneKit::object(std::string name, std::string tag, tv::Vec3 pos, tv::GameObject* parent) {
    tv::GameObject& o = engine.world().create(std::move(name), std::move(tag), tv::Space::World, parent);
    // With a parent, pos is an offset from it; without one, it is a place in the world.
    if (parent)
        o.setLocalPosition(pos);
    else
        o.setPosition(pos);
    return o;
}

tv::GameObject& SceneKit::sprite(std::string name, std::string tag, const tv::Sprite* s, tv::Vec3 pos, float scale,
                                 int order, tv::GameObject* parent) {
    tv::GameObject& o = object(std::move(name), std::move(tag), pos, parent);
    o.setLocalScale({scale, scale, 1});
    o.add<tv::SpriteRenderer>(s, order);
    return o;
}

tv::BoxCollider& SceneKit::box(tv::GameObject& o, tv::Vec2 size, tv::Vec2 offset) {
    auto& b = o.add<tv::BoxCollider>(size);
    b.offset = offset;
    return b;
}

tv::CircleCollider& SceneKit::circle(tv::GameObject& o, float radius, tv::Vec2 offset) {
    auto& c = o.add<tv::CircleCollider>(radius);
    c.offset = offset;
    return c;
}

tv::GameObject& SceneKit::ui(std::string name, tv::Vec3 pos, tv::Vec2 size, tv::GameObject* parent) {
    tv::GameObject& o = engine.world().create(std::move(name), "Untagged", tv::Space::Screen, parent);
    if (parent)
        o.setLocalPosition(pos);
    else
        o.setPosition(pos);
    o.setRectSize(size);
    return o;
}

tv::Image& SceneKit::image(tv::GameObject& o, const tv::Sprite* s, tv::Color c) { return o.add<tv::Image>(s, c); }

tv::Text& SceneKit::text(tv::GameObject& o, std::string content, float designFontPx, tv::Color c, tv::TextAlign align) {
    // Adding 0.5 rounds to the nearest whole pixel: 64 at k 0.67 gives 43. The floor of 1 keeps a
    // tiny screen from asking for size 0.
    const int size = static_cast<int>(designFontPx * k + 0.5f);
    return o.add<tv::Text>(std::move(content), size < 1 ? 1 : size, c, align);
}

tv::Button& SceneKit::button(tv::GameObject& o, std::function<void()> action) {
    auto& b = o.add<tv::Button>();
    // Calling an empty std::function throws, so a button without an action gets no listener.
    if (action) b.addListener(std::move(action));
    return b;
}

void SceneKit::colourKeys(ColourMenu& menu, int i, tv::GameObject& button) {
    const auto at = static_cast<std::size_t>(i);
    tv::Button* b = button.get<tv::Button>();
    // Relies on the digit keys having consecutive values: i = 0 answers Digit1, i = 5 the sixth.
    if (b) b->key = static_cast<tv::Key>(static_cast<int>(tv::Key::Digit1) + i);
    menu.buttons[at] = button.getRef<tv::Button>();
    // A dark badge on the button's top right corner, clear of its symbol.
    const tv::Vec2 size = button.rectSize();
    // The badge overhangs the corner by a tenth of its size: on a 100-pixel button it is 36 wide,
    // centred 35.6 out, and ends 3.6 past the edge.
    const float badge = 0.36f * size.y;
    tv::GameObject& hint = ui("keyHint" + std::to_string(i + 1),
                              {0.5f * size.x - 0.4f * badge, 0.5f * size.y - 0.4f * badge, 0}, {badge, badge}, &button);
    image(hint, Art::get(engine, "ui.circle"), {24, 26, 32, 220});
    // The badge is already in screen pixels, so the font bypasses text(), which would scale it by
    // k again.
    hint.add<tv::Text>(std::to_string(i + 1), static_cast<int>(0.7f * badge), tv::Color{255, 255, 255, 255},
                       tv::TextAlign::Center)
        .bold = true;
    hint.setActive(false);
    menu.keyHints[at] = hint.ref();
}

tv::GameObject& SceneKit::chosenMark(tv::GameObject& colourButton) {
    // Gold, apart from every Colour and from black's light rim; 12% larger than the
    // button, so it rings the button without covering it and stays clear of the next.
    constexpr tv::Color kGold{255, 204, 77, 255};
    constexpr float kGrow = 1.12f;
    const tv::Vec2 size = colourButton.rectSize();
    tv::GameObject& mark = ui("chosen", {0, 0, 0}, {size.x * kGrow, size.y * kGrow}, &colourButton);
    image(mark, Art::get(engine, "ui.chosen"), kGold);
    mark.setActive(false);
    return mark;
}

tv::AudioSource& SceneKit::source(tv::GameObject& o, const tv::AudioClip* clip, const char* group, float volume) {
    auto& s = o.add<tv::AudioSource>(clip, group);
    s.volume = volume;
    return s;
}

}  // namespace tolvane
