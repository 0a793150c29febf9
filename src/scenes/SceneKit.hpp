#pragma once
#include <functional>
#include <string>

#include "core/ColourMenu.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/Image.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "platform/world/KeyTap.hpp"
#include "scenes/Art.hpp"

namespace tolvane {

// Small helpers that keep the scene files reading like data. User-interface layouts
// are given for a 1080 x 1920 design. Sizes and horizontal distances scale by the
// factor that fits the whole design on the screen, so a taller screen never widens a
// row past its width; heights from the top or bottom scale by the screen's height, so
// rows only spread apart there. Nothing that stands clear in the design meets on
// another screen shape.
class SceneKit {
public:
    explicit SceneKit(tv::Engine& e);

    tv::Engine& engine;
    const float W;   // screen width in pixels
    const float H;   // screen height in pixels
    const float k;   // design pixels to screen pixels: sizes, fonts, horizontal distances
    const float ky;  // design pixels to screen pixels: heights from the top or bottom

    float px(float design) const { return design * k; }
    float py(float design) const { return design * ky; }
    // A design point: x across the 1080-pixel design, centred on the screen; y from the
    // design's top. In screen pixels, y up.
    tv::Vec3 at(float x, float yDown) const { return {0.5f * W + (x - 540.0f) * k, H - yDown * ky, 0}; }
    // A point given from the screen's top (y down in the design) in screen pixels, y up.
    tv::Vec3 fromTop(float x, float yDown) const { return {x, H - yDown, 0}; }

    // World objects.
    tv::GameObject& object(std::string name, std::string tag, tv::Vec3 pos, tv::GameObject* parent = nullptr);
    tv::GameObject& sprite(std::string name, std::string tag, const tv::Sprite* s, tv::Vec3 pos, float scale = 1.0f,
                           int order = 0, tv::GameObject* parent = nullptr);
    tv::BoxCollider& box(tv::GameObject& o, tv::Vec2 size, tv::Vec2 offset = {});
    tv::CircleCollider& circle(tv::GameObject& o, float radius, tv::Vec2 offset = {});

    // User-interface objects (screen pixels); size is already in screen pixels.
    tv::GameObject& ui(std::string name, tv::Vec3 pos, tv::Vec2 size, tv::GameObject* parent = nullptr);
    tv::Image& image(tv::GameObject& o, const tv::Sprite* s, tv::Color c = {255, 255, 255, 255});
    tv::Text& text(tv::GameObject& o, std::string content, float designFontPx, tv::Color c = {255, 255, 255, 255},
                   tv::TextAlign align = tv::TextAlign::Center);
    tv::Button& button(tv::GameObject& o, std::function<void()> action = {});
    // A click action that calls a component's method while the component lives, through
    // a checked reference: a button never reaches a destroyed component. Every scene
    // binds its buttons to components this way.
    template <class T>
    static std::function<void()> calls(T& component, void (T::*method)()) {
        return [ref = tv::Ref<T>(component.object().ref(), &component), method] {
            if (ref) ((*ref).*method)();
        };
    }
    // A button on o that calls it.
    template <class T>
    tv::Button& bind(tv::GameObject& o, T& component, void (T::*method)()) {
        return button(o, calls(component, method));
    }
    // The i-th colour button (Colour order) answers its digit key and carries a small,
    // hidden hint of it; the menu gets both.
    void colourKeys(ColourMenu& menu, int i, tv::GameObject& button);
    // The frame that marks a colour button as the arrow's Colour; hidden until the
    // menu shows it.
    tv::GameObject& chosenMark(tv::GameObject& colourButton);

    // Sound sources.
    tv::AudioSource& source(tv::GameObject& o, const tv::AudioClip* clip, const char* group, float volume = 1.0f);
};

// Both play scenes' hoops name their six Colour sprites alike.
template <class Hoop>
void giveHoopSprites(tv::Engine& e, Hoop& hoop) {
    hoop.blackCircle = Art::hoop(e, 0);
    hoop.blueCircle = Art::hoop(e, 1);
    hoop.redCircle = Art::hoop(e, 2);
    hoop.orangeCircle = Art::hoop(e, 3);
    hoop.purpleCircle = Art::hoop(e, 4);
    hoop.greenCircle = Art::hoop(e, 5);
}

inline void giveArrowSprites(tv::Engine& e, ColourMenu& menu) {
    menu.black = Art::arrow(e, 0);
    menu.blue = Art::arrow(e, 1);
    menu.red = Art::arrow(e, 2);
    menu.orange = Art::arrow(e, 3);
    menu.purple = Art::arrow(e, 4);
    menu.green = Art::arrow(e, 5);
}

}  // namespace tolvane
