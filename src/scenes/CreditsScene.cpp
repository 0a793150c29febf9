#include <array>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "screens/creditsMover.hpp"

namespace tolvane {

namespace {

struct Line {
    const char* text;
    float font;      // design pixels
    float gapAbove;  // design pixels from the line before
    tv::Color color;
};

constexpr tv::Color kHeading{255, 204, 77, 255};
constexpr tv::Color kBody{235, 238, 242, 255};

// The maker's line comes last, well after the one before it, so it rises alone at the
// closing speed.
constexpr std::array kLines{
    Line{"CREDITS", 110, 0, kHeading},
    Line{"A game by", 56, 220, kHeading},
    Line{"Tolvane Developers", 72, 90, kBody},
    Line{"Design, code, art and sound", 56, 200, kHeading},
    Line{"Tolvane Developers", 72, 90, kBody},
    Line{"Built with", 56, 200, kHeading},
    Line{"SDL2", 64, 100, kBody},
    Line{"SDL2_ttf", 64, 90, kBody},
    Line{"SDL2_mixer", 64, 90, kBody},
    Line{"SDL2_image", 64, 90, kBody},
    Line{"SQLite", 64, 90, kBody},
    Line{"DejaVu fonts", 64, 90, kBody},
    Line{"GoogleTest", 64, 90, kBody},
    Line{"Google Benchmark", 64, 90, kBody},
    Line{"Thank you for playing!", 72, 240, kHeading},
    Line{"(c) Tolvane Developers", 60, 420, kBody},
};

}  // namespace

void buildCredits(tv::Engine& engine) {
    SceneKit kit(engine);
    auto& w = engine.world();

    // The first line starts just above the bottom edge, so the screen is never empty.
    tv::GameObject& all = kit.ui(names::CreditTexts, {kit.W * 0.5f, kit.px(120), 0}, {0, 0});
    std::array<tv::GameObject*, kLines.size()> lines{};
    float y = 0;
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        const Line& l = kLines[i];
        y -= kit.px(l.gapAbove);
        tv::GameObject& o = kit.ui("CreditLine" + std::to_string(i), {0, y, 0}, {kit.W, kit.px(l.font * 1.3f)}, &all);
        kit.text(o, l.text, l.font, l.color);
        lines[i] = &o;
    }
    tv::GameObject& top = kit.ui(names::CreditsTop, {kit.W * 0.5f, kit.H, 0}, {0, 0});

    tv::GameObject& homeObject =
        kit.ui(names::HomeButton, kit.fromTop(kit.px(130), kit.px(130)), {kit.px(150), kit.px(150)});
    kit.image(homeObject, Art::get(engine, "ui.home"));

    tv::GameObject& moverObject = w.create(names::CreditsMover);
    auto& mover = moverObject.add<creditsMover>();
    tv::Button& home = kit.bind(homeObject, mover, &creditsMover::ReturnHome);
    home.key = tv::Key::Back;

    tv::GameObject& sounder = w.create(names::BtnSounder);
    kit.source(sounder, Sounds::get(engine, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();

    mover.allCreditTexts = all.ref();
    mover.quenbyInc = lines.back()->ref();
    mover.oneBeforeLast = lines[lines.size() - 2]->ref();
    mover.top = top.ref();
    mover.homeBtn = homeObject.getRef<tv::Button>();
    // Three pixels a frame reads comfortably at 60 frames a second (a screen in about
    // ten seconds); the closing lines then rise at 4.
    mover.speed = 3.0f;
}

}  // namespace tolvane
