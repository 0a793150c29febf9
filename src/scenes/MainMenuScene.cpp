#include <algorithm>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/Game.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "screens/BackgroundPasser.hpp"
#include "screens/SignInNote.hpp"
#include "screens/StartGame.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

namespace {

// The menu's own backdrop, a world sprite under everything. It survives into the next
// scene, where it stays beneath that scene's sprites and all user-interface elements.
constexpr int kBackdropOrder = -1000;

// Leaderboard and achievements reach whichever manager lives when clicked: the one
// kept from an earlier visit may be replaced by this scene's.
void withServices(tv::Engine& e, void (PlayServicesManager::*action)()) {
    if (auto m = tv::findPartner<PlayServicesManager>(e, names::PlayServicesManager)) ((*m).*action)();
}

}  // namespace

void startDailyChallenge(tv::Engine& engine) {
    auto menu = tv::findPartner<StartGame>(engine, names::StartManager);
    auto m = tv::findPartner<PlayServicesManager>(engine, names::PlayServicesManager);
    if (!menu || !m) return;
    m->StartDaily([menu] {
        if (menu) menu->daily = true;
    });
}

void buildMainMenu(tv::Engine& engine) {
    SceneKit kit(engine);
    auto& w = engine.world();

    tv::GameObject& back =
        kit.sprite(names::BackGColor, "Untagged", Art::get(engine, "bg.darkgray"), {0, 0, 0}, 1.0f, kBackdropOrder);
    // Wider screens than 9:16 still get a full backdrop.
    const float cover = std::max(1.0f, 2.0f * engine.camera().halfWidth() / 5.625f);
    back.setLocalScale({cover, cover, 1});

    tv::GameObject& manager = w.create(names::StartManager);
    auto& start = manager.add<StartGame>();

    tv::GameObject& mini = kit.ui(names::MiniBackG, kit.at(540, 1040), {kit.px(1000), kit.px(760)});
    kit.image(mini, Art::get(engine, "bg.darkgray"));
    // The small backdrop shows the one chosen in the settings.
    auto& passer = w.create("BackgroundPasser").add<BackgroundPasser>();
    passer.gray = Art::get(engine, "bg.gray");
    passer.darkGray = Art::get(engine, "bg.darkgray");

    tv::GameObject& logo = kit.ui("Logo", kit.at(540, 300), {kit.px(380), kit.px(380)});
    kit.image(logo, Art::get(engine, "ui.logo"));
    tv::GameObject& title = kit.ui("Title", {0, -kit.px(270), 0}, {kit.px(900), kit.px(150)}, &logo);
    kit.text(title, "TOLVANE", 130).bold = true;

    // The arrow picture in red, the Colour a new player meets first.
    tv::GameObject& arrow = kit.ui(names::ArrowPicture, kit.at(540, 1580), {kit.px(90), kit.px(306)});
    kit.image(arrow, Art::arrow(engine, 2));

    auto iconButton = [&](const char* name, const char* icon, float x, float yDown, float size,
                          std::function<void()> action) -> tv::Button& {
        tv::GameObject& o = kit.ui(name, kit.at(x, yDown), {kit.px(size), kit.px(size)});
        kit.image(o, Art::get(engine, icon));
        return kit.button(o, std::move(action));
    };
    // Design columns: the side icons stand 55 pixels clear of the Play circle.
    constexpr float leftX = 250, midX = 540, rightX = 830;
    auto& startBtn =
        iconButton(names::StartButton, "ui.play", midX, 900, 300, SceneKit::calls(start, &StartGame::StartG));
    auto& creditBtn =
        iconButton(names::CreditsButton, "ui.credits", leftX, 900, 170, SceneKit::calls(start, &StartGame::Credits));
    auto& settingsBtn = iconButton(names::SettingsButton, "ui.settings", rightX, 900, 170,
                                   SceneKit::calls(start, &StartGame::OpenSettings));
    auto& achievementsBtn = iconButton(names::AchievementsButton, "ui.achievements", leftX, 1180, 170,
                                       [&engine] { withServices(engine, &PlayServicesManager::ShowAchivements); });
    auto& leaderboardBtn = iconButton(names::LeaderboardButton, "ui.leaderboard", rightX, 1180, 170,
                                      [&engine] { withServices(engine, &PlayServicesManager::ShowLeaderBoard); });
    auto& tutorialBtn =
        iconButton(names::TutorialButton, "ui.tutorial", midX, 1200, 170, SceneKit::calls(start, &StartGame::StartT));

    // The day's challenge: a text button under the second row, inside the small
    // backdrop, in the icons' white.
    tv::GameObject& dailyObj = kit.ui(names::DailyButton, kit.at(midX, 1350), {kit.px(300), kit.px(96)});
    kit.image(dailyObj, Art::get(engine, "ui.button"), {255, 255, 255, 40});
    auto& dailyBtn = kit.button(dailyObj, [&engine] { startDailyChallenge(engine); });
    tv::GameObject& dailyLabel = kit.ui("DailyLabel", {0, 0, 0}, {kit.px(300), kit.px(96)}, &dailyObj);
    kit.text(dailyLabel, "DAILY", 52).bold = true;

    // Between the two rows of icons: "Signing in…" while a tap waits for its sign-in.
    tv::GameObject& note = kit.ui(names::SignInNote, kit.at(midX, 1072), {kit.px(600), kit.px(56)});
    kit.text(note, "", 40, {220, 224, 230, 255});
    note.add<SignInNote>().text = note.getRef<tv::Text>();

    // Just past the left edge: the credits button has flown out of sight once beyond it.
    kit.ui(names::Left, {-kit.px(120), kit.H * 0.5f, 0}, {0, 0});

    tv::GameObject& sounder = w.create(names::BtnSounder, tags::Sounder);
    kit.source(sounder, Sounds::get(engine, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();

    w.create(names::PlayServicesManager).add<PlayServicesManager>();

    start.logo = logo.ref();
    start.player = arrow.ref();
    start.miniBack = mini.getRef<tv::Image>();
    start.startGBtn = startBtn.object().getRef<tv::Button>();
    start.startT = tutorialBtn.object().getRef<tv::Button>();
    start.openS = settingsBtn.object().getRef<tv::Button>();
    start.credit = creditBtn.object().getRef<tv::Button>();
    start.leaderB = leaderboardBtn.object().getRef<tv::Button>();
    start.achiveM = achievementsBtn.object().getRef<tv::Button>();
    start.dailyB = dailyBtn.object().getRef<tv::Button>();
    start.audMix = &engine.audio().mixer();
    // About half a second of fly-in at 60 frames a second on any screen size: the pieces
    // start 0.6 screen heights out and cover 40 design pixels a frame.
    start.distance = 0.6f;
    start.speed = kit.px(40);
}

}  // namespace tolvane
