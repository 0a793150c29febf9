#include <array>
#include <functional>
#include <string>
#include <utility>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/SceneKit.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"
#include "screens/BackgroundPasser.hpp"
#include "screens/SettingsManager.hpp"
#include "screens/settingsBackG.hpp"

namespace tolvane {

namespace {

// Texts on the backdrop; settingsBackG recolours them, so they start white.
constexpr float kTitleFont = 96, kLabelFont = 56, kSmallFont = 44;
// Slider track in design pixels; the handle rides along it.
constexpr float kTrackW = 620, kTrackH = 36, kHandle = 84;
// The two backdrop swatches (300 wide) and their names, 100 design pixels apart.
constexpr float kGrayX = 340, kDarkGrayX = 740;
constexpr float kMarkSize = 80;

// The chosen backdrop fills the screen behind the controls, so the texts can be seen
// recoloured against it.
void addBackdrop(SceneKit& kit) {
    tv::GameObject& backdrop = kit.ui(names::MiniBackG, {kit.W * 0.5f, kit.H * 0.5f, 0}, {kit.W, kit.H});
    kit.image(backdrop, Art::get(kit.engine, "bg.darkgray"));
    auto& bp = kit.engine.world().create("BackgroundPasser").add<BackgroundPasser>();
    bp.gray = Art::get(kit.engine, "bg.gray");
    bp.darkGray = Art::get(kit.engine, "bg.darkgray");
}

// Everything on the panel hangs from "Scaler", which goes first on the way home;
// places are design points, from the top.
class Panel {
public:
    explicit Panel(SceneKit& kit)
        : kit_(kit), scaler_(kit.ui(names::Scaler, {kit.W * 0.5f, kit.H * 0.5f, 0}, {kit.W, kit.H})) {}

    tv::Vec3 at(float x, float yDown) const { return kit_.at(x, yDown) - tv::Vec3{kit_.W * 0.5f, kit_.H * 0.5f, 0}; }
    tv::GameObject& ui(const std::string& name, float x, float yDown, tv::Vec2 size) {
        return kit_.ui(name, at(x, yDown), size, &scaler_);
    }
    tv::Text& label(const char* name, const char* content, float x, float yDown, float font, float width,
                    tv::TextAlign align = tv::TextAlign::Center) {
        tv::GameObject& o = ui(name, x, yDown, {kit_.px(width), kit_.px(font * 1.5f)});
        return kit_.text(o, content, font, {255, 255, 255, 255}, align);
    }
    // A volume slider with its level icon on the left.
    std::pair<tv::Ref<tv::Slider>, tv::Ref<tv::Image>> slider(const char* name, float yDown, const char* iconName);

private:
    SceneKit& kit_;
    tv::GameObject& scaler_;
};

std::pair<tv::Ref<tv::Slider>, tv::Ref<tv::Image>> Panel::slider(const char* name, float yDown, const char* iconName) {
    tv::Engine& engine = kit_.engine;
    // The control reaches half a handle past each end of the track, where the handle
    // stands at 0 and at 1, and holds the value at that end there.
    tv::GameObject& o = ui(name, 600, yDown, {kit_.px(kTrackW + kHandle), kit_.px(kHandle)});
    tv::GameObject& track = kit_.ui(std::string(name) + "Track", {0, 0, 0}, {kit_.px(kTrackW), kit_.px(kTrackH)}, &o);
    kit_.image(track, Art::get(engine, "ui.slider.track"));
    tv::GameObject& handle = kit_.ui(std::string(name) + "Handle", {kit_.px(kTrackW) * 0.5f, 0, 0},
                                     {kit_.px(kHandle), kit_.px(kHandle)}, &o);
    kit_.image(handle, Art::get(engine, "ui.slider.handle"));
    auto& s = o.add<tv::Slider>();
    s.endMargin = kit_.px(kHandle) * 0.5f;
    const float half = kit_.px(kTrackW) * 0.5f;
    s.addListener([h = handle.ref(), half](float v) {
        if (h) h->setLocalPosition({-half + 2.0f * half * v, 0, 0});
    });
    tv::GameObject& icon = ui(iconName, 150, yDown, {kit_.px(110), kit_.px(110)});
    kit_.image(icon, Art::get(engine, "ui.level.strong"));
    return {o.getRef<tv::Slider>(), icon.getRef<tv::Image>()};
}

// The texts settingsBackG recolours, in its order.
using Labels = std::array<tv::Ref<tv::Text>, 9>;

// The labels of the panel; the ninth, the player's status, comes with the controls.
void addLabels(Panel& panel, Labels& labels) {
    tv::Text& title = panel.label("TitleText", "Settings", 540, 170, kTitleFont, 900);
    title.bold = true;
    const tv::Text* texts[] = {
        &title,
        &panel.label("EffectsText", "Effects volume", 540, 380, kLabelFont, 900),
        &panel.label("ButtonsText", "Button volume", 540, 640, kLabelFont, 900),
        &panel.label("MusicText", "Music", 300, 900, kLabelFont, 400),
        &panel.label("BackdropText", "Backdrop", 540, 1080, kLabelFont, 900),
        &panel.label("GrayText", "Gray", kGrayX, 1400, kSmallFont, 360),
        &panel.label("DarkGrayText", "Dark gray", kDarkGrayX, 1400, kSmallFont, 360),
        &panel.label("CloudText", "Cloud save", 480, 1560, kSmallFont, 420, tv::TextAlign::Left),
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) labels[i] = texts[i]->object().getRef<tv::Text>();
}

// The music switch shows whether the music is on.
tv::Ref<tv::Toggle> addMusicSwitch(SceneKit& kit, Panel& panel) {
    tv::GameObject& musicSwitch = panel.ui(names::MusicToggle, 780, 900, {kit.px(200), kit.px(100)});
    kit.image(musicSwitch, Art::get(kit.engine, "ui.toggle.on"));
    auto& toggle = musicSwitch.add<tv::Toggle>();
    toggle.addListener([img = musicSwitch.getRef<tv::Image>(), on = Art::get(kit.engine, "ui.toggle.on"),
                        off = Art::get(kit.engine, "ui.toggle.off")](bool isOn) {
        if (img) img->sprite = isOn ? on : off;
    });
    return musicSwitch.getRef<tv::Toggle>();
}

// The manager's buttons: the two backdrops, sign-in with the cloud's logo and the
// player's status, and home.
struct Controls {
    tv::GameObject &cloud, &status;
    tv::Button &signIn, &home;
};

Controls addControls(SceneKit& kit, Panel& panel, SettingsManager& sm) {
    tv::Engine& engine = kit.engine;
    auto action = [&sm](void (SettingsManager::*f)()) { return SceneKit::calls(sm, f); };
    auto choice = [&](const char* name, const char* sprite, float x, tv::Color markInk,
                      std::function<void()> onClick) -> tv::Button& {
        tv::GameObject& o = panel.ui(name, x, 1240, {kit.px(300), kit.px(220)});
        kit.image(o, Art::get(engine, sprite));
        // A tick in the swatch's corner says which backdrop is chosen; settingsBackG shows one.
        tv::GameObject& mark = kit.ui(std::string(name) + "Mark", {kit.px(105), kit.px(65), 0},
                                      {kit.px(kMarkSize), kit.px(kMarkSize)}, &o);
        kit.image(mark, Art::get(engine, "ui.yes"), markInk);
        return kit.button(o, std::move(onClick));
    };
    choice(names::GrayChoice, "bg.gray", kGrayX, {46, 40, 40, 255}, action(&SettingsManager::Gray));
    choice(names::DarkGrayChoice, "bg.darkgray", kDarkGrayX, {255, 255, 255, 255}, action(&SettingsManager::DarkGray));

    tv::GameObject& cloud = panel.ui("CloudLogo", 170, 1560, {kit.px(140), kit.px(100)});
    kit.image(cloud, Art::get(engine, "ui.cloud.white"));
    tv::GameObject& google = panel.ui(names::SignInButton, 840, 1560, {kit.px(150), kit.px(150)});
    kit.image(google, Art::get(engine, "ui.signin"));
    tv::Button& googleBtn = kit.button(google, action(&SettingsManager::LogToGoogleBtn));

    tv::GameObject& status = panel.ui(names::UserStatus, 200, 1700, {kit.px(960), kit.px(80)});
    kit.text(status, "", kSmallFont);

    tv::GameObject& home = panel.ui(names::HomeButton, 130, 1830, {kit.px(130), kit.px(130)});
    kit.image(home, Art::get(engine, "ui.home"));
    tv::Button& homeBtn = kit.button(home, action(&SettingsManager::ReturnHome));
    homeBtn.key = tv::Key::Back;
    return {cloud, status, googleBtn, homeBtn};
}

}  // namespace

void buildSettings(tv::Engine& engine) {
    SceneKit kit(engine);
    auto& w = engine.world();

    addBackdrop(kit);
    Panel panel(kit);
    Labels labels;
    addLabels(panel, labels);
    auto [effects, s1] = panel.slider("EffectsSlider", 500, "EffectsLevel");
    auto [buttons, s2] = panel.slider("ButtonsSlider", 760, "ButtonsLevel");
    const tv::Ref<tv::Toggle> music = addMusicSwitch(kit, panel);

    tv::GameObject& managerObject = w.create(names::SettingsManager);
    auto& sm = managerObject.add<SettingsManager>();
    const Controls controls = addControls(kit, panel, sm);
    labels[8] = controls.status.getRef<tv::Text>();

    // The click sound plays out even though the home button loads another scene.
    tv::GameObject& sounder = w.create(names::BtnSounder, tags::Sounder);
    kit.source(sounder, Sounds::get(engine, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();

    sm.homeBtn = controls.home.object().getRef<tv::Button>();
    sm.audMix = &engine.audio().mixer();
    sm.player = controls.status.ref();
    sm.soundEffects = effects;
    sm.buttonMusic = buttons;
    sm.backG = music;
    sm.logIn = Art::get(engine, "ui.signout");  // signed in: the button now signs out
    sm.logOut = Art::get(engine, "ui.signin");
    sm.googleBtn = controls.signIn.object().getRef<tv::Button>();
    sm.userNameNStatus = controls.status.getRef<tv::Text>();
    sm.s1 = s1;
    sm.s2 = s2;
    sm.zero = Art::get(engine, "ui.level.zero");
    sm.medium = Art::get(engine, "ui.level.medium");
    sm.strong = Art::get(engine, "ui.level.strong");
    if (buttons)
        buttons->addListener([smRef = managerObject.getRef<SettingsManager>()](float) {
            if (smRef) smRef->UpdateVolume();
        });

    auto& sb = w.create(names::SettingsBackG).add<settingsBackG>();
    sb.t1 = labels[0], sb.t2 = labels[1], sb.t3 = labels[2], sb.t4 = labels[3], sb.t5 = labels[4];
    sb.t6 = labels[5], sb.t7 = labels[6], sb.t8 = labels[7], sb.t9 = labels[8];
    sb.cloudLogo = controls.cloud.getRef<tv::Image>();
    sb.white = Art::get(engine, "ui.cloud.white");
    sb.gray = Art::get(engine, "ui.cloud.gray");
    for (const char* icon :
         {"EffectsLevel", "ButtonsLevel", "EffectsSliderTrack", "EffectsSliderHandle", "ButtonsSliderTrack",
          "ButtonsSliderHandle", names::MusicToggle, names::SignInButton, names::HomeButton})
        if (tv::ObjectRef o = w.find(icon)) sb.icons.push_back(o->getRef<tv::Image>());
    sb.grayMark = w.find(std::string(names::GrayChoice) + "Mark");
    sb.darkGrayMark = w.find(std::string(names::DarkGrayChoice) + "Mark");
}

}  // namespace tolvane
