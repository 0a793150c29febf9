#include "core/Adjust.hpp"
#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/Geometry.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "tutorial/ChangeColorT.hpp"
#include "tutorial/ChangeDirectionT.hpp"
#include "tutorial/ColorCollapseT.hpp"
#include "tutorial/ColorFade.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"
#include "tutorial/PauserT.hpp"
#include "tutorial/ThrowAT.hpp"

namespace tolvane {

namespace {

// How far beyond the side edges the hoop starts and respawns, in hoop widths of scale:
// a quarter unit keeps its centre (and the turning sensor on it) inside the gap
// between the screen edge and the wall, so neither spawn point touches a wall and only
// the far wall turns the respawned hoop.
constexpr float kForHoop = 0.25f;
// Walls: their box is half their scale wide and Adjust centres them 0.75 scale beyond
// the edge, which leaves that half-unit gap.
constexpr float kWallWidth = 0.5f;
// The first hoop drifts left at 2 x f per frame (2 units a second at 50 frames) and
// hardly sinks: about two seconds from the edge to the arrow, time to read the first
// prompt, and it stays well above the arrow.
constexpr float kFirstDrift = 2.0f;
constexpr float kFirstSink = 0.3f;
// Heads-up slide per frame at the entrance, in design pixels: half a screen in about
// 48 frames, under a second, before the arrow rises.
constexpr float kHudStep = 20.0f;
// The completion window starts 50 fixed steps (a second) after the second hoop has
// sunk, so "Excellent!" is read first; the sentence then shows for 130 steps.
constexpr int kLimit = 110;
// The bottom line lies below the arrow's lowest fitted start (-3.3) and below the
// screen's bottom (-5) by more than half the hoop's height, so a sunk hoop waits out of
// sight through the countdown instead of showing behind the colour menu; a dropped
// arrow's centre reaches it just as the arrow leaves the screen.
constexpr float kBottomY = -5.6f;
// Above this the arrow is wholly off the top of the screen and comes back.
constexpr float kTopY = 5.8f;
// The arrow's position on screens whose shape the fitting does not know.
constexpr tv::Vec3 kArrowScenePos{0.0f, -3.2f, 0.0f};

// Design pixels of the heads-up layout (1080 x 1920).
constexpr float kHudMargin = 110.0f;  // pause button and score from the top corner
constexpr float kIconSize = 140.0f;
constexpr float kMenuY = 104.0f;       // centre of the colour buttons from the bottom
constexpr float kMenuButton = 140.0f;  // with the hint round them, clear of the resting arrow
constexpr float kMenuPitch = 175.0f;
constexpr float kMenuTop = 200.0f;              // the touch area starts above this
constexpr float kPanelStep = 155.0f;            // home and restart below the pause button
constexpr float kHintMargin = 20.0f;            // the hint's outline, clear of the chosen frame
constexpr tv::Color kHint{192, 190, 190, 255};  // the guide text's grey

// The play field: invisible walls beyond each side edge, the top collider above the
// screen, the bottom and top lines, the respawn point and the touch area.
struct Field {
    tv::GameObject &rightWall, &leftWall, &topCollider, &bottom, &top, &secondPos, &touchArea;
};

Field addField(SceneKit& kit) {
    const float halfW = kit.engine.camera().halfWidth();
    const float unitsPerPx = 1.0f / kit.engine.camera().pixelsPerUnit();
    auto wall = [&](const char* name) -> tv::GameObject& {
        tv::GameObject& w = kit.object(name, tags::Bound, {});
        kit.box(w, {kWallWidth, 14.0f});
        return w;
    };
    tv::GameObject& rightWall = wall(names::RightWall);
    tv::GameObject& leftWall = wall(names::LeftWall);
    tv::GameObject& topCollider = kit.object(names::TopCollider, tags::Top, {});
    kit.box(topCollider, {2.0f * halfW + 4.0f, 1.0f});

    tv::GameObject& bottom = kit.object(names::BottomLine, "Untagged", {0, kBottomY, 0});
    tv::GameObject& top = kit.object(names::TopLine, "Untagged", {0, kTopY, 0});
    tv::GameObject& secondPos = kit.object(names::SecondPos, "Untagged", {});

    // The touch area: the play field between the colour menu and the pause button.
    const float areaBottom = -5.0f + kit.px(kMenuTop) * unitsPerPx;
    const float areaTop = 5.0f - kit.px(kHudMargin + kIconSize * 0.5f + 20.0f) * unitsPerPx;
    tv::GameObject& touchArea = kit.object(names::TouchArea, "Untagged", {0, 0.5f * (areaBottom + areaTop), 0});
    kit.box(touchArea, {2.0f * halfW, areaTop - areaBottom});
    touchArea.add<tv::KeyTap>(tv::Key::Fire);  // the fire key taps the play area
    return {rightWall, leftWall, topCollider, bottom, top, secondPos, touchArea};
}

// The hoop's hit zones. The centre sits inside the ring, the ring's far rim just above
// it, so a rising arrow meets the centre first; a narrow sensor at the hoop's centre
// turns it at the walls.
void addHoopParts(SceneKit& kit, tv::GameObject& hoop) {
    kit.circle(kit.object(names::HoopCenter, tags::Center, {}, &hoop), 0.22f);
    kit.box(kit.object(names::HoopRing, tags::Circle, {0, 0.2f, 0}, &hoop), {1.4f, 0.12f});
    tv::GameObject& turner = kit.object("HoopTurner", "Untagged", {}, &hoop);
    kit.box(turner, {0.1f, 0.3f});
    turner.add<ChangeDirectionT>();
}

// The colour menu, in Colour order along the bottom, and the hint that rings it and
// names it as the guide does, so a new player looks for the hoop's Colour along the
// row instead of at one button.
void addColourMenu(SceneKit& kit, ChangeColorT& menu) {
    const float W = kit.W;
    void (ChangeColorT::*const handlers[6])() = {&ChangeColorT::ChangeToBlack,  &ChangeColorT::ChangeToBlue,
                                                 &ChangeColorT::ChangeToRed,    &ChangeColorT::ChangeToOrange,
                                                 &ChangeColorT::ChangeToPurple, &ChangeColorT::ChangeToGreen};
    for (int i = 0; i < 6; ++i) {
        const float x = 0.5f * W + (static_cast<float>(i) - 2.5f) * kit.px(kMenuPitch);
        tv::GameObject& b =
            kit.ui(names::ColourButtons[i], {x, kit.px(kMenuY), 0}, {kit.px(kMenuButton), kit.px(kMenuButton)});
        kit.image(b, Art::colourButton(kit.engine, i));
        kit.bind(b, menu, handlers[i]);
        menu.chosenMarks[static_cast<std::size_t>(i)] = kit.chosenMark(b).ref();
        kit.colourKeys(menu, i, b);
    }

    const float hintW = 5.0f * kMenuPitch + kMenuButton + 2.0f * kHintMargin;
    const float hintH = kMenuButton + 2.0f * kHintMargin;
    tv::GameObject& stroke = kit.ui(names::Stroke, {0.5f * W, kit.px(kMenuY), 0}, {kit.px(hintW), kit.px(hintH)});
    kit.image(stroke, Art::get(kit.engine, "ui.stroke"), kHint);
    tv::GameObject& hintLabel = kit.ui("StrokeLabel", {-kit.px(0.5f * hintW - 160.0f), kit.px(0.5f * hintH + 26.0f), 0},
                                       {kit.px(300.0f), kit.px(44.0f)}, &stroke);
    kit.text(hintLabel, "COLOR MENU", 34.0f, kHint);
}

// The guide, hidden until the first hoop stops so its prompt appears when a tap can
// act on it, and the badge that says this is the tutorial.
struct Guide {
    tv::GameObject &guide, &second;
};

Guide addGuide(SceneKit& kit) {
    const float W = kit.W, H = kit.H;
    tv::GameObject& guideObj = kit.ui(names::GuideText, {0.5f * W, 0.5f * H, 0}, {kit.px(960.0f), kit.px(360.0f)});
    kit.text(guideObj, std::string(guide::TapToShoot), 64.0f, {192, 190, 190, 255});
    guideObj.setActive(false);
    tv::GameObject& badge = kit.ui("TutorialBadge", {0.5f * W, H - kit.px(250.0f), 0}, {kit.px(300.0f), kit.px(90.0f)});
    kit.image(badge, Art::get(kit.engine, "ui.button"), {220, 222, 226, 255});
    tv::GameObject& secondObj =
        kit.ui("TutorialLabel", {0.5f * W, H - kit.px(250.0f), 0}, {kit.px(300.0f), kit.px(90.0f)});
    kit.text(secondObj, "Tutorial", 52.0f, {50, 50, 50, 255});
    return {guideObj, secondObj};
}

// Heads-up: the score (never counts here) and the pause panel. Home and restart rest
// off the left edge and slide out beside the pause button.
struct Hud {
    tv::GameObject &score, &pause;
};

Hud addHud(SceneKit& kit) {
    tv::Engine& engine = kit.engine;
    const float W = kit.W, H = kit.H;
    tv::GameObject& score =
        kit.ui(names::ScoreText, {0.5f * W, H - kit.px(kHudMargin), 0}, {kit.px(400.0f), kit.px(150.0f)});
    kit.text(score, "0", 110.0f);
    kit.ui(names::Left, {-kit.px(kHudMargin), H - kit.px(kHudMargin), 0}, {});
    // Under the pause panel's buttons, over everything else.
    tv::GameObject& darkener = kit.ui(names::Darkener, {0.5f * W, 0.5f * H, 0}, {W, H});
    kit.image(darkener, Art::get(engine, "ui.darkener"), {255, 255, 255, 0});

    const float iconSize = kit.px(kIconSize);
    tv::GameObject& home =
        kit.ui(names::HomeButton, {-kit.px(kHudMargin), H - kit.px(kHudMargin + kPanelStep), 0}, {iconSize, iconSize});
    kit.image(home, Art::get(engine, "ui.home"));
    tv::GameObject& restart =
        kit.ui(names::RestartButton, {-kit.px(kHudMargin), H - kit.px(kHudMargin + 2.0f * kPanelStep), 0},
               {iconSize, iconSize});
    kit.image(restart, Art::get(engine, "ui.restart"));
    tv::GameObject& pauseObj =
        kit.ui(names::PauseButton, {kit.px(kHudMargin), H - kit.px(kHudMargin), 0}, {iconSize, iconSize});
    kit.image(pauseObj, Art::get(engine, "ui.pause"));
    PauserT& pauser = pauseObj.add<PauserT>();
    pauser.cont = Art::get(engine, "ui.continue");
    pauser.pa = Art::get(engine, "ui.pause");
    auto bind = [&](tv::GameObject& o, void (PauserT::*action)()) {
        kit.bind(o, pauser, action);
        return o.getRef<tv::Button>();
    };
    pauser.pauser = bind(pauseObj, &PauserT::Pause);
    pauser.pauser->key = tv::Key::Pause;
    pauser.homeBtn = bind(home, &PauserT::Home);
    pauser.refreshBtn = bind(restart, &PauserT::Refresh);
    pauser.darkener = darkener.getRef<tv::Image>();
    return {score, pauseObj};
}

}  // namespace

void buildTutorial(tv::Engine& engine) {
    SceneKit kit(engine);
    const float W = kit.W, H = kit.H;

    Adjust& adjust = kit.object(names::ScreenScaller, "Untagged", {}).add<Adjust>();
    adjust.forHoop = kForHoop;
    const Field field = addField(kit);

    // The arrow comes before the hoop: its start position is recorded before the
    // hoop's start lowers it for the entrance (the launcher also reads it from the
    // fitting, so either order holds).
    tv::GameObject& arrow = kit.sprite(names::Player, "Untagged", Art::arrow(engine, 0), kArrowScenePos, 1.0f, 2);
    kit.box(arrow, {0.3f, Geometry::kArrowLength});
    arrow.add<tv::Rigidbody>();
    ThrowAT& launcher = arrow.add<ThrowAT>();
    launcher.backGround = field.touchArea.ref();
    launcher.top = field.top.ref();
    ChangeColorT& menu = arrow.add<ChangeColorT>();
    giveArrowSprites(engine, menu);
    ColorCollapseT& judge = arrow.add<ColorCollapseT>();
    judge.audMix = &engine.audio().mixer();
    judge.loser = Sounds::get(engine, "loser");
    judge.success = Sounds::get(engine, "success");

    // The first hoop is black like the arrow, so the first shot needs no colour choice.
    tv::GameObject& hoop = kit.sprite(names::Hoop, "Untagged", Art::hoop(engine, 0), {}, 1.0f, 1);
    HoopMTutorial& hoopM = hoop.add<HoopMTutorial>();
    hoopM.JumpForce = kFirstDrift;
    hoopM.turnDown = kFirstSink;
    hoopM.speed = kit.px(kHudStep);
    hoopM.limit = kLimit;
    giveHoopSprites(engine, hoopM);
    hoopM.blackPlayer = Art::arrow(engine, 0);
    hoopM.player = arrow.ref();
    hoopM.bottom = field.bottom.ref();
    hoopM.respawnLeft = field.secondPos.ref();
    addHoopParts(kit, hoop);

    // Effects source and the pulse that draws the eye to the colour menu.
    tv::GameObject& glow = kit.ui("MenuGlow", {0.5f * W, kit.px(kMenuY), 0}, {W, kit.px(kMenuButton + 40.0f)});
    kit.image(glow, Art::get(engine, "ui.panel"), {255, 254, 0, 0});
    tv::GameObject& topScreen = kit.ui(names::TopScreen, {0.5f * W, H, 0}, {});
    kit.source(topScreen, Sounds::get(engine, "success"), "Effects");
    topScreen.add<ColorFade>().im = glow.getRef<tv::Image>();

    addColourMenu(kit, menu);
    const Guide guideParts = addGuide(kit);
    const Hud hud = addHud(kit);

    hoopM.pauser = hud.pause.ref();
    hoopM.scoreText = hud.score.ref();
    hoopM.guidingTxt = guideParts.guide.getRef<tv::Text>();
    hoopM.secondText = guideParts.second.getRef<tv::Text>();

    tv::GameObject& sounder = kit.object(names::BtnSounder, "Untagged", {});
    tv::AudioSource& click = kit.source(sounder, Sounds::get(engine, "click"), "Buttons");
    click.finishAfterDestroy = true;  // a click on home or restart is heard after the load
    sounder.add<ButtonSound>();

    adjust.rightWall = field.rightWall.ref();
    adjust.leftWall = field.leftWall.ref();
    adjust.topCollider = field.topCollider.ref();
    adjust.player = arrow.ref();
    adjust.hoop = hoop.ref();
    adjust.secondPos = field.secondPos.ref();
    adjust.scoreText = hud.score.ref();
}

}  // namespace tolvane
