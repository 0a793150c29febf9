/*
 * Lays out the screen shown after a lost run and wires it to a loseManager, which gets checked
 * references to the texts, the badge and the two icon buttons. Most texts that vary start empty or
 * at "0", as placeholders for that component. Objects are created back to front, and the manager
 * exists before any button that calls it. Separate UpdateTxt components tie the score and best
 * numbers to their shadows, so the manager is never given the shadows.
 */
#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "screens/UpdateTxt.hpp"
#include "screens/loseManager.hpp"

namespace tolvane {

namespace {

constexpr tv::Color kWhite{255, 255, 255, 255};
constexpr tv::Color kGold{255, 204, 77, 255};
constexpr tv::Color kLabel{200, 206, 214, 255};
// Alpha 110 of 255 lets the backdrop show through, at about 43% opacity.
constexpr tv::Color kShadow{0, 0, 0, 110};

}  // namespace

void buildLoseScreen(tv::Engine& engine) {
    SceneKit kit(engine);
    auto& w = engine.world();

    // Every label is centred on the design's middle column, in a box 1.3 times its font size: font
    // 110 gets a box 143 design pixels high.
    auto label = [&](const char* name, const char* content, float yDown, float font, tv::Color c) -> tv::Text& {
        tv::GameObject& o = kit.ui(name, kit.at(540, yDown), {kit.px(900), kit.px(font * 1.3f)});
        return kit.text(o, content, font, c);
    };
    // Shadows come first so they draw beneath the numbers they copy.
    auto shadow = [&](const char* name, float yDown, float font) -> tv::Text& {
        // Six design pixels right and six down from the number: the score at (540, 585) has its
        // shadow at (546, 591). yDown grows downwards, so adding lowers it.
        tv::GameObject& o = kit.ui(name, kit.at(546, yDown + 6), {kit.px(900), kit.px(font * 1.3f)});
        return kit.text(o, "", font, kShadow);
    };

    label("GameOverLabel", "GAME OVER", 200, 110, kWhite).bold = true;
    tv::Text& cause = label(names::LossCauseText, "", 305, 48, kLabel);
    label("ScoreLabel", "SCORE", 445, 64, kLabel);
    tv::Text& scoreShadow = shadow("ScoreShadow", 585, 180);
    tv::Text& score = label(names::ScoreText, "0", 585, 180, kWhite);
    score.bold = true;
    // A small word before each time, so the time is not read as another number.
    auto timeLabel = [&](const char* name, float yDown) {
        // The box spans 220 to 360 in the design, and right alignment ends the word at 360, left
        // of the time centred on 540.
        tv::GameObject& o = kit.ui(name, kit.at(290, yDown), {kit.px(140), kit.px(40 * 1.3f)});
        kit.text(o, "TIME", 40, kLabel, tv::TextAlign::Right);
    };
    timeLabel("ScoreTimeLabel", 720);
    tv::Text& scoreTime = label(names::ScoreTime, "", 720, 72, kWhite);
    label("BestLabel", "BEST", 900, 64, kLabel);
    tv::Text& bestShadow = shadow("BestShadow", 1030, 140);
    tv::Text& best = label(names::BestText, "0", 1030, 140, kGold);
    best.bold = true;
    timeLabel("BestTimeLabel", 1150);
    tv::Text& bestTime = label(names::BestTime, "", 1150, 72, kGold);

    tv::Text& daily = label(names::DailyText, "", 1262, 56, kWhite);
    daily.bold = true;
    tv::Text& next = label("NextDailyText", "", 1335, 40, kLabel);

    // Overlaps the right part of the score's box, so it is created after the score to draw above
    // it.
    tv::GameObject& badge = kit.ui(names::NewBest, kit.at(870, 545), {kit.px(230), kit.px(230)});
    kit.image(badge, Art::get(engine, "ui.badge"), kGold);
    // A child of the badge, placed from its middle with y up, so the negative offset puts the
    // caption below. The badge's half height is 115, which leaves the caption's middle 35 under
    // its edge.
    tv::GameObject& badgeText = kit.ui("NewBestText", {0, -kit.px(150), 0}, {kit.px(300), kit.px(70)}, &badge);
    kit.text(badgeText, "NEW BEST!", 52, kGold).bold = true;

    tv::GameObject& managerObject = w.create(names::LoseManager);
    kit.source(managerObject, Sounds::get(engine, "newBest"), "Effects");
    auto& manager = managerObject.add<loseManager>();
    // A tap on the rank of the day opens the day's board.
    kit.button(daily.object(), SceneKit::calls(manager, &loseManager::ShowDaily));

    // The action is stored beyond this function, so it must not capture the locals here by
    // reference; SceneKit::calls holds a checked reference instead.
    auto iconButton = [&](const char* name, const char* icon, float x, std::function<void()> action) -> tv::Button& {
        tv::GameObject& o = kit.ui(name, kit.at(x, 1520), {kit.px(220), kit.px(220)});
        kit.image(o, Art::get(engine, icon));
        return kit.button(o, std::move(action));
    };
    auto& home = iconButton(names::HomeButton, "ui.home", 310, SceneKit::calls(manager, &loseManager::Home));
    home.key = tv::Key::Back;
    auto& again =
        iconButton(names::PlayAgainButton, "ui.restart", 770, SceneKit::calls(manager, &loseManager::PlayAgain));
    again.key = tv::Key::Fire;  // Space or Enter plays again

    auto mirror = [&](const char* name, tv::Text& from, tv::Text& to) {
        auto& m = w.create(name).add<UpdateTxt>();
        m.t1 = from.object().getRef<tv::Text>();
        m.t2 = to.object().getRef<tv::Text>();
    };
    mirror("ScoreShadowMirror", score, scoreShadow);
    mirror("BestShadowMirror", best, bestShadow);

    tv::GameObject& sounder = w.create(names::BtnSounder);
    kit.source(sounder, Sounds::get(engine, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();

    manager.scoreTxt = score.object().getRef<tv::Text>();
    manager.bestTxt = best.object().getRef<tv::Text>();
    manager.scoreTime = scoreTime.object().getRef<tv::Text>();
    manager.bestTime = bestTime.object().getRef<tv::Text>();
    manager.newBest = badge.ref();
    manager.homeBtn = home.object().getRef<tv::Button>();
    manager.refreshBtn = again.object().getRef<tv::Button>();
    manager.audMix = &engine.audio().mixer();
    manager.causeTxt = cause.object().getRef<tv::Text>();
    manager.dailyTxt = daily.object().getRef<tv::Text>();
    manager.nextTxt = next.object().getRef<tv::Text>();
    // Said the way a player saw it happen.
    manager.causeLines[static_cast<std::size_t>(LossCause::WrongColour)] = "The arrow had the wrong color";
    // The slot comes from the LossCause value, so the order of these assignments is free, but a
    // new cause needs its own line.
    manager.causeLines[static_cast<std::size_t>(LossCause::SidePost)] = "The arrow hit the side of the hoop";
    manager.causeLines[static_cast<std::size_t>(LossCause::TopOfScreen)] = "The arrow missed and hit the top";
    manager.causeLines[static_cast<std::size_t>(LossCause::HoopSank)] = "The hoop sank before you hit it";
    manager.causeLines[static_cast<std::size_t>(LossCause::ChangedInFlight)] =
        "The hoop changed colour while the arrow flew";
}

}  // namespace tolvane
