#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "screens/IntroDoer.hpp"

namespace tolvane {

void buildIntro(tv::Engine& engine) {
    SceneKit kit(engine);
    tv::GameObject& logo = kit.ui(names::IntroLogo, {kit.W * 0.5f, kit.H * 0.5f, 0}, {kit.px(640), kit.px(640)});
    kit.image(logo, Art::get(engine, "ui.intrologo"), {255, 255, 255, 0});

    auto& doer = engine.world().create(names::IntroDoer).add<IntroDoer>();
    doer.logo = logo.getRef<tv::Image>();
    // 3 s: the fade reaches full at step 128 (2.56 s), then the logo holds briefly.
    doer.limit = 150;
}

}  // namespace tolvane
