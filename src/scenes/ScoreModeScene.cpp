#include <algorithm>

#include "core/Adjust.hpp"
#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/DontDestroy.hpp"
#include "core/TimeText.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/Image.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/world/Engine.hpp"
#include "play/BestScoreText.hpp"
#include "play/ChangeColor.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopFlash.hpp"
#include "play/HoopMovement.hpp"
#include "play/PauseGame.hpp"
#include "play/SinkWarning.hpp"
#include "play/ThrowArrow.hpp"
#include "play/TimerManager.hpp"
#include "play/changeDirection.hpp"
#include "scenes/Art.hpp"
#include "scenes/Geometry.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

namespace {

// How far the hoop's entry points lie beyond the screen's sides, in hoop widths of
// scale 1: 1.0 starts it just out of sight (its half width is 0.92).
constexpr float kForHoop = 1.0f;
// The walls' horizontal scale. Adjust puts their inner faces 0.25 x this beyond the
// screen's sides: 2.0, clear of the entry point's outer post (1.83), so a hoop that
// comes in never touches the near wall and turns only at the far one, just out of sight.
constexpr float kWallWidth = 8.0f;
constexpr float kWallHeight = 14.0f;  // walls stand at y 0.71: they cover -6.3..7.7

// The bottom line lies below the screen. A hoop scored low still sinks (8 x 0.02 per
// frame) longer than a scored arrow takes to fly past the top at 60 frames a second,
// so the hoop cannot respawn and turn the arrow's way out into a top hit. It also has
// to lie below the arrow, which the launcher would otherwise count as fallen.
constexpr float kBottomY = -6.0f;
// The line drawn there (or at the screen's foot, where that is higher), in world units:
// wider than any screen, a few pixels thick.
constexpr float kSinkLineLength = 20.0f, kSinkLineThickness = 0.025f;
// The return height lies above the top collider (bottom face at the screen's top, 5),
// so a shot that misses the drifting hoop meets the top first; a scoring shot, which
// the top ignores, flies out of sight and is put back.
constexpr float kReturnY = 6.0f;
// The slow-down zone: a narrow column in the middle, where two hoops meet.
constexpr tv::Vec2 kSlowerSize{0.3f, 6.0f};
constexpr float kSlowerY = 1.0f;

// The first hoop: 2 world units per second at 50 frames a second, about three seconds
// per crossing of a 9:16 screen; it sinks at an eighth of that, as respawned hoops do.
constexpr float kFirstJump = 2.0f;
constexpr float kFirstTurnDown = kFirstJump * 0.125f;
// Respawn speeds; the judge widens them by 0.5 every 5 points.
constexpr float kStartSpeed = 2.0f;
constexpr float kEndSpeed = 2.6f;
// The first hoop is blue and the arrow black, so the first shot teaches the menu.
constexpr int kFirstHoopColour = 1;
constexpr int kFirstArrowColour = 0;

// The gain text rises 4 design pixels per fixed step for 40 steps: 160 pixels in 0.8 s.
constexpr int kGainSteps = 40;
constexpr float kGainRise = 4.0f;
// A failed arrow spins 6 degrees per fixed step, 300 degrees a second, as it falls.
constexpr float kSpin = 6.0f;
// The heads-up elements slide in over 30 frames.
constexpr float kEntranceFrames = 30.0f;

// Design pixels (1080 x 1920, measured from the top).
constexpr float kHudY = 80.0f, kHudSize = 120.0f;
constexpr float kPauseX = 80.0f;
constexpr float kPerfectX = 220.0f;
// The labels under the perfect count and the clock: small, a little dimmed.
constexpr float kHudLabelY = 62.0f, kHudLabelFont = 32.0f, kHudLabelW = 220.0f;
constexpr tv::Color kHudLabel{200, 206, 214, 255};
constexpr float kScoreY = 230.0f;
constexpr float kPanelRestX = -100.0f;                // home and restart wait out of sight on the left
constexpr float kMenuY = 100.0f, kMenuSize = 140.0f;  // from the bottom

tv::GameObject& hoopObject(SceneKit& kit, const char* name, const char* postTag, tv::Vec3 pos) {
    tv::Engine& e = kit.engine;
    tv::GameObject& hoop = kit.sprite(name, "Untagged", Art::hoop(e, kFirstHoopColour), pos, 1.0f, 2);
    for (float side : {-1.0f, 1.0f}) {
        tv::GameObject& post =
            kit.object(side < 0 ? "postLeft" : "postRight", postTag, {side * Geometry::kPostX, 0, 0}, &hoop);
        kit.box(post, Geometry::kPostSize);
        post.add<changeDirection>();
    }
    kit.box(kit.object(names::HoopCenter, tags::Center, {}, &hoop), Geometry::kCentreSize, Geometry::kCentreOffset);
    kit.box(kit.object(names::HoopRing, tags::Circle, {}, &hoop), Geometry::kRingSize, Geometry::kRingOffset);
    return hoop;
}

// The sources: the surviving music, the click, the effects and the cheer.
void addSounds(SceneKit& kit) {
    tv::Engine& e = kit.engine;
    tv::GameObject& music = kit.object(names::MusicManager, tags::MusicPlayer, {});
    const tv::AudioClip* loop = Sounds::get(e, "music");
    // The loop is made a note at a time once it plays (when the entrance ends), so
    // neither the scene's load nor the run's first frames wait for it.
    kit.source(music, loop, "Music").loop = true;
    music.add<DontDestroy>();
    tv::GameObject& sounder = kit.object(names::BtnSounder, "Untagged", {});
    kit.source(sounder, Sounds::get(e, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();
    tv::GameObject& effects = kit.object(names::TopScreen, "Untagged", {});
    kit.source(effects, nullptr, "Effects");
    tv::GameObject& cheer = kit.object(names::OhYeah, "Untagged", {});
    kit.source(cheer, Sounds::get(e, "cheer"), "Effects");
}

// The play field. Adjust places the walls, the top collider and the entry points.
struct Field {
    tv::GameObject &rightWall, &leftWall, &topCollider, &bottom, &returnMarker, &twoHoopCh, &resPawnLeft, &touchArea;
};

Field addField(SceneKit& kit) {
    auto wall = [&](const char* name) -> tv::GameObject& {
        tv::GameObject& w = kit.object(name, tags::Bound, {});
        w.setLocalScale({kWallWidth, kWallHeight, 1});
        kit.box(w, {1, 1});
        return w;
    };
    tv::GameObject& rightWall = wall(names::RightWall);
    tv::GameObject& leftWall = wall(names::LeftWall);
    tv::GameObject& topCollider = kit.object(names::TopCollider, tags::Top, {});
    topCollider.setLocalScale({12, 1, 1});
    kit.box(topCollider, {1, 1});
    kit.box(kit.object(names::HoopSlower, tags::HoopSlower, {0, kSlowerY, 0}), kSlowerSize);
    tv::GameObject& bottom = kit.object(names::BottomLine, "Untagged", {0, kBottomY, 0});
    tv::GameObject& returnMarker = kit.object(names::TopLine, "Untagged", {0, kReturnY, 0});
    tv::GameObject& twoHoopCh = kit.object("twoHoopCh", "Untagged", {});
    kit.box(twoHoopCh, {1, 1});
    tv::GameObject& resPawnLeft = kit.object(names::SecondPos, "Untagged", {});
    // The touch area: between the colour menu (top at 170 design pixels, 0.89 units
    // above the bottom) and the heads-up row (140 pixels, 0.73 units below the top).
    tv::GameObject& touchArea = kit.object(names::TouchArea, "Untagged", {0, 0.075f, 0});
    kit.box(touchArea, {12.0f, 8.25f});
    touchArea.add<tv::KeyTap>(tv::Key::Fire);  // the fire key taps the play area
    return {rightWall, leftWall, topCollider, bottom, returnMarker, twoHoopCh, resPawnLeft, touchArea};
}

// The heads-up display: score, perfect count, clock and best, and the gain text.
struct Hud {
    tv::GameObject &score, &perfect, &perfectCount, &timer, &gain;
};

Hud addHud(SceneKit& kit) {
    const float W = kit.W, H = kit.H;
    tv::GameObject& scoreObj =
        kit.ui(names::ScoreText, kit.fromTop(kit.px(540), kit.px(kScoreY)), {kit.px(400), kit.px(160)});
    kit.text(scoreObj, "0", 140);
    tv::GameObject& perfect =
        kit.ui("perfect", kit.fromTop(kit.px(kPerfectX), kit.px(kHudY)), {kit.px(80), kit.px(80)});
    kit.image(perfect, Art::get(kit.engine, "ui.perfect"));
    // Left-aligned in a box whose left edge clears the star (half 40, a 10 px gap).
    tv::GameObject& tstObj = kit.ui("perfectCount", {kit.px(130), 0, 0}, {kit.px(160), kit.px(80)}, &perfect);
    kit.text(tstObj, "0", 60, {255, 255, 255, 255}, tv::TextAlign::Left);
    // Small labels under the star and under the clock, so the perfect count is not
    // taken for the best score, which shows under the clock.
    tv::GameObject& perfectLabel =
        kit.ui(names::PerfectLabel, {kit.px(kHudLabelW * 0.5f - 40.0f), -kit.px(kHudLabelY), 0},
               {kit.px(kHudLabelW), kit.px(kHudLabelFont * 1.3f)}, &perfect);
    kit.text(perfectLabel, "PERFECTS", kHudLabelFont, kHudLabel, tv::TextAlign::Left);
    tv::GameObject& timerObj =
        kit.ui(names::RunClock, {W - kit.px(160), H - kit.px(kHudY), 0}, {kit.px(280), kit.px(90)});
    kit.text(timerObj, kZeroTime, 64);
    // The clock's own word, left of its digits, so the time is not taken for a score.
    tv::GameObject& timeLabel =
        kit.ui("timeLabel", {-kit.px(215), 0, 0}, {kit.px(110), kit.px(kHudLabelFont * 1.3f)}, &timerObj);
    kit.text(timeLabel, "TIME", kHudLabelFont, kHudLabel, tv::TextAlign::Right);
    tv::GameObject& bestObj =
        kit.ui(names::BestScore, {0, -kit.px(kHudLabelY), 0}, {kit.px(280), kit.px(kHudLabelFont * 1.3f)}, &timerObj);
    kit.text(bestObj, "", kHudLabelFont, kHudLabel);
    auto& best = bestObj.add<BestScoreText>();
    best.text = bestObj.getRef<tv::Text>();
    best.label = "BEST ";
    best.score = scoreObj.getRef<tv::Text>();
    tv::GameObject& banner =
        kit.ui("NewBestBanner", kit.fromTop(kit.px(540), kit.px(kScoreY + 130)), {kit.px(600), kit.px(90)});
    kit.text(banner, "NEW BEST", 64, {255, 204, 77, 255}).bold = true;
    best.banner = banner.getRef<tv::Text>();
    tv::GameObject& plusObj = kit.ui("plusTxt", {W * 0.5f, H * 0.45f, 0}, {kit.px(300), kit.px(140)});
    kit.text(plusObj, "+1", 110, {255, 220, 90, 255});
    plusObj.setActive(false);
    return {scoreObj, perfect, tstObj, timerObj, plusObj};
}

// The colour menu along the bottom, in Colour order.
void addColourMenu(SceneKit& kit, ChangeColor& menu) {
    using Handler = void (ChangeColor::*)();
    const Handler handlers[6] = {&ChangeColor::ChangeToBlack,  &ChangeColor::ChangeToBlue,
                                 &ChangeColor::ChangeToRed,    &ChangeColor::ChangeToOrange,
                                 &ChangeColor::ChangeToPurple, &ChangeColor::ChangeToGreen};
    const float cell = kit.W / 6.0f;
    const float size = std::min(kit.px(kMenuSize), cell * 0.9f);
    for (int i = 0; i < 6; ++i) {
        tv::GameObject& b =
            kit.ui(names::ColourButtons[i], {cell * (static_cast<float>(i) + 0.5f), kit.px(kMenuY), 0}, {size, size});
        kit.image(b, Art::colourButton(kit.engine, i));
        kit.bind(b, menu, handlers[i]);
        menu.chosenMarks[static_cast<std::size_t>(i)] = kit.chosenMark(b).ref();
        kit.colourKeys(menu, i, b);
    }
}

// The pause panel, drawn over everything else: the darkener, the pause, home and
// restart buttons, and the question with its answers.
struct Panel {
    tv::Button& pauser;
    tv::GameObject& questionBox;
};

Panel addPausePanel(SceneKit& kit) {
    tv::Engine& e = kit.engine;
    const float W = kit.W, H = kit.H;
    tv::GameObject& darkObj = kit.ui(names::Darkener, {W * 0.5f, H * 0.5f, 0}, {W, H});
    kit.image(darkObj, Art::get(e, "ui.darkener"), {255, 255, 255, 0});
    auto& pauseManager = kit.object(names::PauseManager, "Untagged", {}).add<PauseGame>();
    auto iconButton = [&](const char* name, tv::Vec3 pos, const char* sprite,
                          void (PauseGame::*action)()) -> tv::Button& {
        tv::GameObject& o = kit.ui(name, pos, {kit.px(kHudSize), kit.px(kHudSize)});
        kit.image(o, Art::get(e, sprite));
        return kit.bind(o, pauseManager, action);
    };
    auto top = [&](float x, float yDown) { return kit.fromTop(kit.px(x), kit.px(yDown)); };
    tv::Button& pauser = iconButton(names::PauseButton, top(kPauseX, kHudY), "ui.pause", &PauseGame::Pause);
    pauser.key = tv::Key::Pause;
    tv::Button& homeBtn = iconButton(names::HomeButton, top(kPanelRestX, 220), "ui.home", &PauseGame::Home);
    tv::Button& refreshBtn = iconButton(names::RestartButton, top(kPanelRestX, 360), "ui.restart", &PauseGame::Refresh);
    const tv::Color hiddenQuestion{242, 242, 242, 0}, hiddenShadow{0, 0, 0, 0};
    // The question and its shadow share one box, which the fitting shrinks on tall
    // screens: both shrink alike and wrap alike, the shadow still right under it.
    const tv::Vec2 questionSize{W * 0.95f, kit.px(200)};
    tv::GameObject& questionBox = kit.ui("questionBox", {W * 0.5f, H * 0.55f, 0}, questionSize);
    tv::GameObject& q2Obj = kit.ui(names::QuestionShadow, {kit.px(3), -kit.px(3), 0}, questionSize, &questionBox);
    kit.text(q2Obj, "", 64, hiddenShadow);
    tv::GameObject& questionObj = kit.ui(names::Question, {0, 0, 0}, questionSize, &questionBox);
    kit.text(questionObj, "", 64, hiddenQuestion);
    tv::Button& yes = iconButton(names::YesButton, {W * 0.5f - kit.px(150), H * 0.45f, 0}, "ui.yes", &PauseGame::Yes);
    tv::Button& no = iconButton(names::NoButton, {W * 0.5f + kit.px(150), H * 0.45f, 0}, "ui.no", &PauseGame::No);
    yes.key = tv::Key::Fire;  // Enter answers Yes; the back key (Escape) answers No
    yes.object().setActive(false);
    no.object().setActive(false);

    pauseManager.darkener = darkObj.getRef<tv::Image>();
    pauseManager.yes = yes.object().getRef<tv::Button>();
    pauseManager.no = no.object().getRef<tv::Button>();
    pauseManager.pauser = pauser.object().getRef<tv::Button>();
    pauseManager.homeBtn = homeBtn.object().getRef<tv::Button>();
    pauseManager.refreshBtn = refreshBtn.object().getRef<tv::Button>();
    pauseManager.q2 = q2Obj.getRef<tv::Text>();
    pauseManager.question = questionObj.getRef<tv::Text>();
    pauseManager.cont = Art::get(e, "ui.continue");
    pauseManager.pa = Art::get(e, "ui.pause");
    // Out in 10 frames, the length of the darkener's fade, so a full fade-out brings
    // the buttons all the way home.
    pauseManager.speed = kit.px(kPauseX - kPanelRestX) / 10.0f;
    return {pauser, questionBox};
}

}  // namespace

void buildScoreMode(tv::Engine& engine) {
    SceneKit kit(engine);
    tv::Engine& e = engine;
    // The day's challenge draws from the day's seed, before anything of the run draws,
    // so every player meets the same hoops.
    const PlayServicesManager* services =
        e.world().findComponent<PlayServicesManager>(names::PlayServicesManager).get();
    const bool daily = services && services->daily();
    if (daily) e.random().seed(services->daily()->seed);

    addSounds(kit);
    const Field field = addField(kit);
    tv::GameObject& hoop = hoopObject(kit, names::Hoop, tags::SideHoop, {0, 3, 0});
    tv::GameObject& hoop2 = hoopObject(kit, names::Hoop2, tags::SideHoop2, {0, 3, 0});
    // The colour change's cue: a ring over the hoop and a chime of its own.
    tv::GameObject& flashObj = kit.sprite("HoopFlash", "Untagged", Art::hoop(e, kFirstHoopColour), {0, 3, 0}, 1.0f, 2);
    auto& flash = flashObj.add<HoopFlash>();
    flash.hoop = hoop.ref();
    flash.ring = flashObj.getRef<tv::SpriteRenderer>();
    kit.source(flashObj, Sounds::get(e, "colourChange"), "Effects");
    flash.chime = flashObj.getRef<tv::AudioSource>();

    // The arrow's scene place serves screens that Adjust has no height for.
    tv::GameObject& player =
        kit.sprite(names::Player, "Untagged", Art::arrow(e, kFirstArrowColour), {0, -3.25f, 0}, 1.0f, 3);
    kit.box(player, Geometry::kArrowBox);
    player.add<tv::Rigidbody>();
    auto& launcher = player.add<ThrowArrow>();
    auto& menu = player.add<ChangeColor>();
    auto& judge = player.add<ColorCollapse>();
    auto& timerManager = kit.object(names::TimerManager, "Untagged", {}).add<TimerManager>();

    const Hud hud = addHud(kit);
    if (daily) {
        // A small mark under the score: this run counts for the day's challenge.
        tv::GameObject& mark = kit.ui(names::DailyMark, {0, -kit.px(100), 0},
                                      {kit.px(kHudLabelW), kit.px(kHudLabelFont * 1.3f)}, &hud.score);
        kit.text(mark, "DAILY", kHudLabelFont, kHudLabel).bold = true;
    }
    addColourMenu(kit, menu);
    const Panel panel = addPausePanel(kit);

    auto& adjust = kit.object(names::ScreenScaller, "Untagged", {}).add<Adjust>();
    adjust.rightWall = field.rightWall.ref();
    adjust.leftWall = field.leftWall.ref();
    adjust.topCollider = field.topCollider.ref();
    adjust.player = player.ref();
    adjust.hoop = hoop.ref();
    adjust.secondPos = field.resPawnLeft.ref();
    adjust.rUSureTxt = panel.questionBox.ref();
    adjust.twoHoopCh = field.twoHoopCh.ref();
    adjust.scoreText = hud.score.ref();
    adjust.forHoop = kForHoop;

    auto& hm = hoop.add<HoopMovement>();
    hm.flash = flashObj.getRef<HoopFlash>();
    hm.JumpForce = kFirstJump;
    hm.turnDown = kFirstTurnDown;
    hm.bottom = field.bottom.ref();
    hm.resPawnLeft = field.resPawnLeft.ref();
    hm.hoop2 = hoop2.ref();
    hm.player = player.ref();
    hm.timer = hud.timer.ref();
    hm.pauser = panel.pauser.object().ref();
    hm.scoreText = hud.score.ref();
    hm.perfect = hud.perfect.ref();
    giveHoopSprites(e, hm);
    hm.start = kStartSpeed;
    hm.end = kEndSpeed;
    hm.speed = 0.5f * kit.H / kEntranceFrames;

    // Where sinking ends a run, faintly, and the menu see-through over a hoop behind it.
    tv::GameObject& line = kit.sprite("SinkLine", "Untagged", Art::get(e, "world.line"), {0, kBottomY, 0}, 1.0f, 1);
    line.setLocalScale({kSinkLineLength, kSinkLineThickness, 1});
    auto& warning = line.add<SinkWarning>();
    warning.hoopM = hoop.getRef<HoopMovement>();
    warning.hoop2 = hoop2.ref();
    warning.bottom = field.bottom.ref();
    warning.line = line.getRef<tv::SpriteRenderer>();
    for (int i = 0; i < 6; ++i) {
        if (tv::ObjectRef b = e.world().find(names::ColourButtons[i])) warning.menu.push_back(b->getRef<tv::Image>());
        if (const tv::ObjectRef& m = menu.chosenMarks[static_cast<std::size_t>(i)])
            warning.menu.push_back(m->getRef<tv::Image>());
    }
    warning.menuTop = kit.px(kMenuY) + 0.5f * std::min(kit.px(kMenuSize), kit.W / 6.0f * 0.9f);

    launcher.backGround = field.touchArea.ref();
    launcher.top = field.returnMarker.ref();

    giveArrowSprites(e, menu);

    judge.enemy = hoop.ref();
    judge.tst = hud.perfectCount.getRef<tv::Text>();
    judge.scoreText = hud.score.getRef<tv::Text>();
    judge.plusTxt = hud.gain.getRef<tv::Text>();
    judge.timer = hud.timer.getRef<tv::Text>();
    judge.success = Sounds::get(e, "success");
    judge.hitSide = Sounds::get(e, "hitSide");
    judge.hitTop = Sounds::get(e, "hitTop");
    judge.loser = Sounds::get(e, "loser");
    judge.limit = kGainSteps;
    judge.speed = kit.px(kGainRise);
    judge.rotationS = kSpin;

    timerManager.audMix = &e.audio().mixer();
    timerManager.timerTxt = hud.timer.getRef<tv::Text>();
}

}  // namespace tolvane
