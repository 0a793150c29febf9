#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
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

}  // namespace

void buildSettings(tv::Engine& engine) {
    SceneKit kit(engine);
    auto& w = engine.world();

    // The chosen backdrop fills the screen behind the controls, so the texts can be
    // seen recoloured against it.
    tv::GameObject& backdrop = kit.ui(names::MiniBackG, {kit.W * 0.5f, kit.H * 0.5f, 0}, {kit.W, kit.H});
    kit.image(backdrop, Art::get(engine, "bg.darkgray"));
    tv::GameObject& passer = w.create("BackgroundPasser");
    auto& bp = passer.add<BackgroundPasser>();
    bp.gray = Art::get(engine, "bg.gray");
    bp.darkGray = Art::get(engine, "bg.darkgray");

    // Everything on the panel hangs from "Scaler", which goes first on the way home.
    tv::GameObject& scaler = kit.ui(names::Scaler, {kit.W * 0.5f, kit.H * 0.5f, 0}, {kit.W, kit.H});
    const float cx = kit.W * 0.5f;
    auto at = [&](float x, float yDown) {  // a design point as the panel's local position
        return kit.at(x, yDown) - tv::Vec3{cx, kit.H * 0.5f, 0};
    };
    auto label = [&](const char* name, const char* content, float x, float yDown, float font, float width,
                     tv::TextAlign align = tv::TextAlign::Center) -> tv::Text& {
        tv::GameObject& o = kit.ui(name, at(x, yDown), {kit.px(width), kit.px(font * 1.5f)}, &scaler);
        return kit.text(o, content, font, {255, 255, 255, 255}, align);
    };

    tv::Text& t1 = label("TitleText", "Settings", 540, 170, kTitleFont, 900);
    t1.bold = true;
    tv::Text& t2 = label("EffectsText", "Effects volume", 540, 380, kLabelFont, 900);
    tv::Text& t3 = label("ButtonsText", "Button volume", 540, 640, kLabelFont, 900);
    tv::Text& t4 = label("MusicText", "Music", 300, 900, kLabelFont, 400);
    tv::Text& t5 = label("BackdropText", "Backdrop", 540, 1080, kLabelFont, 900);
    tv::Text& t6 = label("GrayText", "Gray", kGrayX, 1400, kSmallFont, 360);
    tv::Text& t7 = label("DarkGrayText", "Dark gray", kDarkGrayX, 1400, kSmallFont, 360);
    tv::Text& t8 = label("CloudText", "Cloud save", 480, 1560, kSmallFont, 420, tv::TextAlign::Left);

    auto slider = [&](const char* name, float yDown, const char* iconName) {
        // The control reaches half a handle past each end of the track, where the
        // handle stands at 0 and at 1, and holds the value at that end there.
        tv::GameObject& o = kit.ui(name, at(600, yDown), {kit.px(kTrackW + kHandle), kit.px(kHandle)}, &scaler);
        tv::GameObject& track = kit.ui(std::string(name) + "Track", {0, 0, 0}, {kit.px(kTrackW), kit.px(kTrackH)}, &o);
        kit.image(track, Art::get(engine, "ui.slider.track"));
        tv::GameObject& handle = kit.ui(std::string(name) + "Handle", {kit.px(kTrackW) * 0.5f, 0, 0},
                                        {kit.px(kHandle), kit.px(kHandle)}, &o);
        kit.image(handle, Art::get(engine, "ui.slider.handle"));
        auto& s = o.add<tv::Slider>();
        s.endMargin = kit.px(kHandle) * 0.5f;
        const float half = kit.px(kTrackW) * 0.5f;
        s.addListener([h = handle.ref(), half](float v) {
            if (h) h->setLocalPosition({-half + 2.0f * half * v, 0, 0});
        });
        tv::GameObject& icon = kit.ui(iconName, at(150, yDown), {kit.px(110), kit.px(110)}, &scaler);
        kit.image(icon, Art::get(engine, "ui.level.strong"));
        return std::pair{o.getRef<tv::Slider>(), icon.getRef<tv::Image>()};
    };
    auto [effects, s1] = slider("EffectsSlider", 500, "EffectsLevel");
    auto [buttons, s2] = slider("ButtonsSlider", 760, "ButtonsLevel");

    tv::GameObject& musicSwitch = kit.ui(names::MusicToggle, at(780, 900), {kit.px(200), kit.px(100)}, &scaler);
    kit.image(musicSwitch, Art::get(engine, "ui.toggle.on"));
    auto& toggle = musicSwitch.add<tv::Toggle>();
    toggle.addListener([img = musicSwitch.getRef<tv::Image>(), on = Art::get(engine, "ui.toggle.on"),
                        off = Art::get(engine, "ui.toggle.off")](bool isOn) {
        if (img) img->sprite = isOn ? on : off;
    });

    tv::GameObject& managerObject = w.create("SettingsManager");
    auto& sm = managerObject.add<SettingsManager>();
    tv::Ref<SettingsManager> smRef = managerObject.getRef<SettingsManager>();
    auto action = [&sm](void (SettingsManager::*f)()) { return SceneKit::calls(sm, f); };

    auto choice = [&](const char* name, const char* sprite, float x, std::function<void()> onClick) -> tv::Button& {
        tv::GameObject& o = kit.ui(name, at(x, 1240), {kit.px(300), kit.px(220)}, &scaler);
        kit.image(o, Art::get(engine, sprite));
        return kit.button(o, std::move(onClick));
    };
    choice("GrayChoice", "bg.gray", kGrayX, action(&SettingsManager::Gray));
    choice("DarkGrayChoice", "bg.darkgray", kDarkGrayX, action(&SettingsManager::DarkGray));

    tv::GameObject& cloud = kit.ui("CloudLogo", at(170, 1560), {kit.px(140), kit.px(100)}, &scaler);
    kit.image(cloud, Art::get(engine, "ui.cloud.white"));
    tv::GameObject& google = kit.ui(names::SignInButton, at(840, 1560), {kit.px(150), kit.px(150)}, &scaler);
    kit.image(google, Art::get(engine, "ui.signin"));
    tv::Button& googleBtn = kit.button(google, action(&SettingsManager::LogToGoogleBtn));

    tv::GameObject& status = kit.ui("UserStatus", at(200, 1700), {kit.px(960), kit.px(80)}, &scaler);
    tv::Text& t9 = kit.text(status, "", kSmallFont);

    tv::GameObject& home = kit.ui(names::HomeButton, at(130, 1830), {kit.px(130), kit.px(130)}, &scaler);
    kit.image(home, Art::get(engine, "ui.home"));
    tv::Button& homeBtn = kit.button(home, action(&SettingsManager::ReturnHome));
    homeBtn.key = tv::Key::Back;

    // The click sound plays out even though the home button loads another scene.
    tv::GameObject& sounder = w.create(names::BtnSounder, tags::Sounder);
    kit.source(sounder, Sounds::get(engine, "click"), "Buttons").finishAfterDestroy = true;
    sounder.add<ButtonSound>();

    sm.homeBtn = homeBtn.object().getRef<tv::Button>();
    sm.audMix = &engine.audio().mixer();
    sm.player = status.ref();
    sm.soundEffects = effects;
    sm.buttonMusic = buttons;
    sm.backG = musicSwitch.getRef<tv::Toggle>();
    sm.logIn = Art::get(engine, "ui.signout");  // signed in: the button now signs out
    sm.logOut = Art::get(engine, "ui.signin");
    sm.googleBtn = googleBtn.object().getRef<tv::Button>();
    sm.userNameNStatus = status.getRef<tv::Text>();
    sm.s1 = s1;
    sm.s2 = s2;
    sm.zero = Art::get(engine, "ui.level.zero");
    sm.medium = Art::get(engine, "ui.level.medium");
    sm.strong = Art::get(engine, "ui.level.strong");
    if (buttons)
        buttons->addListener([smRef](float) {
            if (smRef) smRef->UpdateVolume();
        });

    tv::GameObject& looks = w.create("settingsBackG");
    auto& sb = looks.add<settingsBackG>();
    const tv::Ref<tv::Text> texts[] = {
        t1.object().getRef<tv::Text>(), t2.object().getRef<tv::Text>(), t3.object().getRef<tv::Text>(),
        t4.object().getRef<tv::Text>(), t5.object().getRef<tv::Text>(), t6.object().getRef<tv::Text>(),
        t7.object().getRef<tv::Text>(), t8.object().getRef<tv::Text>(), t9.object().getRef<tv::Text>()};
    sb.t1 = texts[0], sb.t2 = texts[1], sb.t3 = texts[2], sb.t4 = texts[3], sb.t5 = texts[4];
    sb.t6 = texts[5], sb.t7 = texts[6], sb.t8 = texts[7], sb.t9 = texts[8];
    sb.cloudLogo = cloud.getRef<tv::Image>();
    sb.white = Art::get(engine, "ui.cloud.white");
    sb.gray = Art::get(engine, "ui.cloud.gray");
}

}  // namespace tolvane
