#include "autoplay/Autoplayer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/ArrowMotion.hpp"
#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "scenes/Art.hpp"
#include "scenes/Geometry.hpp"
#include "tutorial/GuideTexts.hpp"

namespace tolvane {

namespace {

// The arrow rises at the shot's speed; the heights of its tip and of the hoop's
// centre come from their shapes.
constexpr float kArrowSpeed = ArrowMotion::kShotSpeed;
constexpr float kArrowTip = 0.5f * Geometry::kArrowLength;
constexpr float kCentreDrop = -Geometry::kCentreOffset.y;
// A shot this close to the hoop's middle scores with room to spare: the centre's half
// width less the arrow's is 0.19.
constexpr float kHitWindow = 0.12f;
// A button must stand still this many frames before it is pressed (menus fly in).
constexpr int kStillFrames = 4;
// Frames after which a scene that should have been left counts as stuck.
constexpr int kStuckFrames = 20000;

}  // namespace

Autoplayer::Autoplayer(tv::Engine& engine, Config config) : engine_(engine), config_(config), rng_(config.seed) {
    newRunSkill();
}

std::size_t Autoplayer::residentBytes() {
    // Read with stdio: a stream would bring the whole of iostreams into the page.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long pages = 0, resident = 0;
    const bool read = std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void Autoplayer::say(const std::string& line) {
    if (!config_.report) return;
    std::fputs((line + "\n").c_str(), config_.report);
    std::fflush(config_.report);
}

void Autoplayer::newRunSkill() {
    auto u = [this] { return rng_.range(0.0f, 1.0f); };
    if (u() < config_.strongShare) {
        // Good enough to meet the second hoop, colour mixing and the last speed step.
        skill_ = {2, 0.03f, 0.0f, rng_.range(71, 90)};
    } else {
        // Slower, less exact, sometimes picks the wrong Colour: most of these end early.
        skill_ = {rng_.range(3, 10), u() * 0.3f, u() * 0.2f, rng_.range(0, 12)};
    }
    willPause_ = u() < config_.pauseShare;
    pauseAt_ = rng_.range(60, 600);
    paused_ = false;
}

void Autoplayer::enterScene(const std::string& scene) {
    if (!scene_.empty() && sceneFrames_ > kStuckFrames) {
        ++stuck_;
        say("stuck in " + scene_ + " for " + std::to_string(sceneFrames_) + " frames");
    }
    scene_ = scene;
    sceneFrames_ = 0;
    cooldown_ = 10;
    reported_ = false;
    step_ = 0;
    for (Found& f : found_) {
        f.seen = false;
        f.stillFor = 0;
    }
    ++visits_[scene];
    static constexpr std::pair<const char*, Scene> kKinds[] = {
        {scenes::ScoreMode, Scene::ScoreMode}, {scenes::Tutorial, Scene::Tutorial},
        {scenes::MainMenu, Scene::MainMenu},   {scenes::LoseScreen, Scene::LoseScreen},
        {scenes::Settings, Scene::Settings},   {scenes::Credits, Scene::Credits},
    };
    sceneKind_ = Scene::Other;
    for (const auto& [name, kind] : kKinds)
        if (scene == name) sceneKind_ = kind;
    if (sceneKind_ == Scene::LoseScreen) {
        tv::Store& s = engine_.store();
        ++scoreCounts_[s.getInt(keys::Score)];
        if (const std::string_view time = s.getStringView(keys::Time); time > longestRun_) longestRun_ = time;
        const int n = ++runCount_;
        // Halfway too: memory that levels off is as high there as at the end.
        if (n == config_.runs / 2 && n > 10) memAtHalf_ = residentBytes();
        if (n == 10 || n == config_.runs) {
            const std::size_t live = engine_.world().liveCount(), mem = residentBytes();
            (n == 10 ? liveAtTenth_ : liveAtLast_) = live;
            (n == 10 ? memAtTenth_ : memAtLast_) = mem;
            if (n == 10) liveAtLast_ = live, memAtLast_ = mem;
        }
        newRunSkill();
    }
    if (sceneKind_ == Scene::ScoreMode || sceneKind_ == Scene::Tutorial) paused_ = false;
}

Autoplayer::Found& Autoplayer::look(const char* name) {
    // The game's names are constants, each asked for by the same pointer every frame
    // (but for a copy of one): the entry last found for a pointer is tried first.
    Found*& recent = recent_[(reinterpret_cast<std::uintptr_t>(name) >> 3) % std::size(recent_)];
    Found* f = recent && recent->name == name ? recent : nullptr;
    if (!f)
        for (Found& k : found_)
            if (std::strcmp(k.name, name) == 0) {
                f = &k;
                break;
            }
    if (!f) {
        f = &found_.emplace_back();
        f->name = name;
    }
    recent = f;
    // Any object made, destroyed, shown, hidden, moved in the hierarchy or given a
    // component changes the epoch, and with it perhaps the answer; so does a new order
    // of the objects (a lookup takes the first of a name).
    const tv::World& world = engine_.world();
    const std::uint64_t epoch = world.hierarchyEpochValue(), layout = world.layoutVersion();
    if (f->epoch != epoch || f->layout != layout) {
        f->epoch = epoch;
        f->layout = layout;
        f->object = world.find(name);
        f->looked = false;
        f->parsed = nullptr;
    }
    return *f;
}

const tv::SpriteRenderer* Autoplayer::spriteOf(Found& f) {
    if (!f.looked) {
        const tv::GameObject* o = f.object.get();
        f.sprite = o ? o->get<tv::SpriteRenderer>() : nullptr;
        f.text = o ? o->get<tv::Text>() : nullptr;
        f.looked = true;
    }
    return f.sprite;
}

const tv::Text* Autoplayer::textOf(Found& f) {
    spriteOf(f);
    return f.text;
}

int Autoplayer::colourOf(const tv::Sprite* sprite, bool hoop) {
    if (!picturesKnown_) {
        picturesKnown_ = true;
        for (int i = 0; i < 6; ++i) {
            pictures_[0][i] = Art::arrow(engine_, i);
            pictures_[1][i] = Art::hoop(engine_, i);
            // One not there yet is looked up again next time.
            if (!pictures_[0][i] || !pictures_[1][i]) picturesKnown_ = false;
        }
    }
    for (int i = 0; i < 6; ++i)
        if (pictures_[hoop ? 1 : 0][i] == sprite) return i;
    return -1;
}

bool Autoplayer::still(Found& f, const tv::GameObject& o) {
    const tv::Vec3 p3 = o.position();
    const tv::Vec2 p{p3.x, p3.y};
    f.stillFor = f.seen && f.at == p ? f.stillFor + 1 : 0;
    f.at = p;
    f.seen = true;
    return f.stillFor >= kStillFrames;
}

void Autoplayer::tap(tv::Vec2 screen) {
    if (config_.hands) {
        config_.hands(screen);
        return;
    }
    engine_.input().fingerDown(0, screen);
    fingerDown_ = true;
    fingerAt_ = screen;
}

bool Autoplayer::press(const char* objectName) {
    Found& f = look(objectName);
    tv::GameObject* o = f.object.get();
    if (!o || !still(f, *o)) return false;
    const tv::Vec3 p = o->position();
    tap({p.x, p.y});
    cooldown_ = skill_.reactionFrames + 2;
    return true;
}

void Autoplayer::beforeFrame(double frameSeconds) {
    dt_ = frameSeconds > 0 ? frameSeconds : dt_;
    if (engine_.activeScene() != scene_) enterScene(engine_.activeScene());
    ++sceneFrames_;
    if (fingerDown_) {
        engine_.input().fingerUp(0, fingerAt_);
        fingerDown_ = false;
        return;
    }
    if (cooldown_ > 0) --cooldown_;
    if (done()) return;
    if (sceneKind_ == Scene::ScoreMode) {
        play(false);
    } else if (sceneKind_ == Scene::Tutorial) {
        play(true);
    } else if (sceneKind_ == Scene::MainMenu) {
        menu();
    } else if (sceneKind_ == Scene::LoseScreen) {
        result();
    } else if (sceneKind_ == Scene::Settings) {
        // Flip the music switch there and back, so the visit changes nothing, then leave.
        if (cooldown_ == 0 && sceneFrames_ > 40 * (step_ + 1)) {
            if (press(step_ < 2 ? names::MusicToggle : names::HomeButton)) ++step_;
        }
    } else if (sceneKind_ == Scene::Credits) {
        leaveAfter(150, names::HomeButton);
    }
    if (sceneFrames_ > kStuckFrames && cooldown_ == 0 && sceneKind_ != Scene::ScoreMode) press(names::HomeButton);
}

void Autoplayer::leaveAfter(int frames, const char* button) {
    if (sceneFrames_ > frames && cooldown_ == 0) press(button);
}

void Autoplayer::menu() {
    if (sceneFrames_ < 30 || cooldown_ > 0) return;
    // The start button flies in; it is pressed once it stands still.
    const int visit = menuVisits_ + 1;
    const char* target = names::StartButton;
    if (config_.daily) {
        // The Daily button flies with the menu, so it stands still only while the menu
        // does: not while the menu flies out to a challenge that is ready.
        target = names::DailyButton;
        if (const tv::Text* t = textOf(look(names::SignInNote)); t && !t->text().empty()) return;
    } else if (config_.detourEvery > 0 && visit % config_.detourEvery == 0) {
        static constexpr const char* kDetours[] = {names::SettingsButton, names::CreditsButton, names::TutorialButton};
        target = kDetours[(visit / config_.detourEvery) % 3];
    }
    if (press(target)) {
        ++menuVisits_;
        cooldown_ = 200;  // the menu flies out before the next scene comes
    }
}

void Autoplayer::result() {
    if (sceneFrames_ < 20) return;
    Found& bestText = look(names::BestText);
    tv::GameObject* best = bestText.object.get();
    if (!reported_ && best && still(bestText, *best)) {
        if (const tv::Text* t = textOf(bestText)) {
            if (const std::optional<int> shown = parseScoreText(t->text())) {
                say("best shown: " + std::to_string(*shown));
                reported_ = true;
            }
        }
    }
    if (!reported_ || cooldown_ > 0 || sceneFrames_ < 60) return;
    // Mostly straight into the next run; now and then by the menu.
    press(runCount_ % 4 == 3 ? names::HomeButton : names::PlayAgainButton);
}

bool Autoplayer::pauseOrResume(bool tutorial) {
    if (paused_) {
        if (sceneFrames_ >= resumeAt_ && cooldown_ == 0 && press(names::PauseButton)) paused_ = false;
        return true;
    }
    if (tutorial || !willPause_ || sceneFrames_ < pauseAt_ || cooldown_ != 0) return false;
    if (press(names::PauseButton)) {
        willPause_ = false;
        paused_ = true;
        resumeAt_ = sceneFrames_ + 40;
    }
    return true;
}

Autoplayer::Found* Autoplayer::lowestHoop(float arrowY, float& vx) {
    tv::Engine& e = engine_;
    const float halfWidth = 5.0f * e.camera().aspect();
    Found* target = nullptr;
    float targetY = 0;
    for (const char* name : {names::Hoop, names::Hoop2}) {
        Found& f = look(name);
        tv::GameObject* h = f.object.get();
        if (!h) continue;
        const tv::Vec3 p = h->position();
        const float moved = f.seen ? p.x - f.at.x : 0.0f;
        f.at = {p.x, p.y};
        f.seen = true;
        if (std::fabs(p.x) > halfWidth + 0.5f || p.y < arrowY + 1.5f) continue;
        if (!target || p.y < targetY) {
            target = &f;
            targetY = p.y;
            vx = moved;
        }
    }
    return target;
}

void Autoplayer::play(bool tutorial) {
    tv::Engine& e = engine_;
    if (pauseOrResume(tutorial)) return;
    const tv::Vec2 middle{0.5f * static_cast<float>(e.screenWidth()), 0.5f * static_cast<float>(e.screenHeight())};
    // The tutorial's last prompt asks for a touch anywhere; no hoop is left to aim at.
    if (const tv::Text* t = tutorial && cooldown_ == 0 ? textOf(look(names::GuideText)) : nullptr)
        if (t->text() == guide::TouchToStart) {
            tap(middle);
            cooldown_ = 30;
            return;
        }
    Found& player = look(names::Player);
    tv::GameObject* arrow = player.object.get();
    if (!arrow) return;
    const bool resting = still(player, *arrow);
    const tv::SpriteRenderer* arrowSprite = spriteOf(player);
    const int arrowColour = arrowSprite ? colourOf(arrowSprite->sprite, false) : -1;
    const tv::Vec3 a = arrow->position();

    // The hoop to shoot at: the lowest one on screen above the arrow.
    float targetVx = 0;
    Found* hoop = lowestHoop(a.y, targetVx);
    if (!hoop) return;
    const tv::GameObject* target = hoop->object.get();
    const tv::SpriteRenderer* hs = spriteOf(*hoop);
    const int hoopColour = hs ? colourOf(hs->sprite, true) : -1;
    if (hoopColour < 0) return;

    // The score as shown: past the run's target it misses on purpose.
    int shownScore = 0;
    Found& scoreText = look(names::ScoreText);
    if (const tv::Text* t = textOf(scoreText)) {
        // Read again only when the text changed.
        if (scoreText.parsed != t || scoreText.parsedVersion != t->version()) {
            scoreText.parsed = t;
            scoreText.parsedVersion = t->version();
            scoreText.score = parseScoreText(t->text()).value_or(0);
        }
        shownScore = scoreText.score;
    }
    const bool giveUp = !tutorial && shownScore >= skill_.targetScore;
    const int wanted = giveUp || shotWrong_ ? (hoopColour + 1) % 6 : hoopColour;
    if (arrowColour != wanted) {
        if (cooldown_ > 0) return;
        if (tv::GameObject* b = find(names::ColourButtons[wanted])) {
            const tv::Vec3 p = b->position();
            tap({p.x, p.y});
            cooldown_ = skill_.reactionFrames;
        }
        return;
    }
    if (!resting || cooldown_ > 0 || a.y > 0) return;
    shootWhenAligned(*target, targetVx, a, middle);
}

void Autoplayer::shootWhenAligned(const tv::GameObject& target, float targetVx, tv::Vec3 arrow, tv::Vec2 field) {
    // Where the hoop will be when the arrow's tip reaches its centre. The hoop moves the
    // same distance every frame; the arrow flies by the clock.
    const tv::Vec3 at = target.position();
    const float rise = at.y - kCentreDrop - (arrow.y + kArrowTip);
    const float flightFrames = rise / kArrowSpeed / static_cast<float>(dt_);
    const float predicted = at.x + targetVx * (flightFrames + 1.0f);
    if (std::fabs(predicted + aimError() - arrow.x) > kHitWindow) return;
    tap(field);
    cooldown_ = skill_.reactionFrames + 2;
    // The next shot's Colour mistake is decided now, while this arrow flies.
    shotWrong_ = rng_.range(0.0f, 1.0f) < skill_.colourMistakes;
}

float Autoplayer::aimError() {
    // Near enough to a normal spread (twelve uniform draws summed), in plain arithmetic:
    // no library function whose last bit differs between the desktop's and the browser's.
    float sum = 0.0f;
    for (int i = 0; i < 12; ++i) sum += rng_.range(0.0f, 1.0f);
    return (sum - 6.0f) * skill_.aimError;
}

std::string Autoplayer::summary() const {
    std::string out = "runs " + std::to_string(runCount_);
    if (runCount_ > 0) {
        int past70 = 0, median = 0, seen = 0;
        for (const auto& [score, n] : scoreCounts_) {
            if (seen <= runCount_ / 2 && runCount_ / 2 < seen + n) median = score;
            seen += n;
            past70 += score > 70 ? n : 0;
        }
        out += ", scores min " + std::to_string(scoreCounts_.begin()->first) + " median " + std::to_string(median) +
               " max " + std::to_string(highestScore()) + ", past 70: " + std::to_string(past70);
        out += ", longest run " + longestRun_;
    }
    out += "\nscenes";
    for (const auto& [name, n] : visits_) out += " " + name + "=" + std::to_string(n);
    out += "\nlive objects at run 10 " + std::to_string(liveAtTenth_) + ", at the last run " +
           std::to_string(liveAtLast_) + "; resident memory " + std::to_string(memAtTenth_ >> 10) + " KB, " +
           std::to_string(memAtLast_ >> 10) + " KB";
    if (memAtHalf_)
        out += "\nresident memory at run " + std::to_string(config_.runs / 2) + " " + std::to_string(memAtHalf_ >> 10) +
               " KB";
    out += "\nstuck scenes " + std::to_string(stuck_) + "\n";
    return out;
}

}  // namespace tolvane
