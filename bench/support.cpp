#include "support.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/Catalog.hpp"
#include "platform/ui/Text.hpp"
#include "play/ChangeColor.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopMovement.hpp"
#include "play/PauseGame.hpp"
#include "play/ThrowArrow.hpp"
#include "scenes/Art.hpp"
#include "scenes/Game.hpp"
#include "screens/creditsMover.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"
#include "tutorial/ThrowAT.hpp"

// Counting allocator: malloc and its kin are interposed for the whole program, so every
// allocation counts, C++ or C, the game's or SDL's, the font library's or the X client's.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<std::uint64_t> gAllocations{0};
void count() { gAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    count();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t align, std::size_t n) {
    count();
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    count();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    count();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace bench {

using namespace tolvane;

std::uint64_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

Game::Game(std::uint64_t seed) : engine(tv::EngineConfig{1080, 1920, 0.02, 1.0 / 3.0, seed}) {
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
}

void Game::frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(kFrame);
}

namespace {

template <class T>
T& need(Game& g, const char* name) {
    tv::GameObject* o = g.engine.world().find(name).get();
    T* c = o ? o->get<T>() : nullptr;
    if (!c) throw std::runtime_error(std::string("no ") + name + " in " + g.engine.activeScene());
    return *c;
}

template <class Pred>
void runUntil(Game& g, Pred pred, const char* what) {
    for (int i = 0; i < 20000; ++i) {
        if (pred()) return;
        g.frames(1);
    }
    throw std::runtime_error(std::string("never reached: ") + what);
}

// Frames of flight before the arrow is put back: 12 x 25/60 = 5 units, so it stops
// short of the hoops (their lowest colliders are 0.2 under their centres at y 3).
constexpr std::uint64_t kFlightFrames = 12;
constexpr float kHoopY = 3.0f;

void setUpScoreMode(Game& g) {
    tv::Engine& e = g.engine;
    auto& hoop = need<HoopMovement>(g, names::Hoop);
    runUntil(
        g, [&] { return !hoop.entrance; }, "the end of the entrance");
    auto& judge = need<ColorCollapse>(g, names::Player);
    // Second hoop in play: the score shows 10, the other hoop drifts the other way.
    if (judge.scoreText) judge.scoreText->setText("10");
    hoop.secondHoopEnter = true;
    hoop.jmpF2 = hoop.JumpForce;
    if (hoop.hoop2) hoop.hoop2->setPosition({-2.0f, kHoopY, 0});
    // The gain text rises for its whole course, again and again.
    if (judge.plusTxt) judge.plusTxt->setText("+2");
    judge.plus = true;
    g.busy = {};
    g.busy.arrow = e.world().find(names::Player).get();
    g.busy.hoops[0] = e.world().find(names::Hoop).get();
    g.busy.hoops[1] = e.world().find("Hoop2").get();
    g.busy.launcher = &need<ThrowArrow>(g, names::Player);
    g.busy.judge = &judge;
}

void keepScoreMode(Game& g, std::uint64_t frame) {
    if (frame % kFlightFrames != 0) return;
    g.busy.arrow->setPosition(g.busy.launcher->startLocation);
    g.busy.launcher->isShot = true;
    for (tv::GameObject* h : g.busy.hoops)
        if (h) {
            const tv::Vec3 p = h->position();
            h->setPosition({p.x, kHoopY, p.z});
        }
    g.busy.judge->plus = true;
}

// ScoreMode's busy frame under the pause, once the darkener has faded in.
void setUpScoreModePaused(Game& g) {
    setUpScoreMode(g);
    need<PauseGame>(g, names::PauseManager).Pause();
    g.frames(60);
}

void setUpTutorial(Game& g) {
    auto& hoop = need<HoopMTutorial>(g, names::Hoop);
    auto& launcher = need<ThrowAT>(g, names::Player);
    auto shown = [&] { return hoop.guidingTxt && hoop.guidingTxt->object().activeSelf(); };
    runUntil(
        g, [&] { return !hoop.entrance && shown(); }, "the first guide");
    g.engine.input().fingerDown(0, {540, 960});
    g.frames(1);
    g.engine.input().fingerUp(0, {540, 960});
    g.frames(1);
    if (!launcher.isShot) throw std::runtime_error("the tutorial's first shot was refused");
    runUntil(
        g, [&] { return hoop.guide() == guide::MatchColours && shown(); }, "the colour lesson");
}

void idle(Game& g) { g.frames(600); }

// A full pass of the credits ends in loading the scene again, which is a scene load,
// not a steady-state frame: the scroll is put back to where it began well before that.
constexpr std::uint64_t kCreditsRewind = 300;

void setUpCredits(Game& g) {
    g.busy = {};
    g.busy.credits = &need<creditsMover>(g, names::CreditsMover);
    if (tv::GameObject* all = g.busy.credits->allCreditTexts.get()) g.busy.creditsStart = all->position();
    g.busy.creditsSpeed = g.busy.credits->speed;
    idle(g);
}

void keepCredits(Game& g, std::uint64_t frame) {
    if (frame % kCreditsRewind != 0) return;
    if (tv::GameObject* all = g.busy.credits->allCreditTexts.get()) all->setPosition(g.busy.creditsStart);
    g.busy.credits->speed = g.busy.creditsSpeed;
}

const BusyScene kScenes[] = {
    {"ScoreMode", scenes::ScoreMode, setUpScoreMode, keepScoreMode},
    {"ScoreModePaused", scenes::ScoreMode, setUpScoreModePaused, nullptr},
    {"Tutorial", scenes::Tutorial, setUpTutorial, nullptr},
    {"MainMenu", scenes::MainMenu, idle, nullptr},
    {"Settings", scenes::Settings, idle, nullptr},
    {"Credits", scenes::Credits, setUpCredits, keepCredits},
    {"LoseScreen", scenes::LoseScreen, idle, nullptr},
};

}  // namespace

const BusyScene* busyScenes(std::size_t& count) {
    count = std::size(kScenes);
    return kScenes;
}

const BusyScene& busyScene(std::string_view label) {
    for (const BusyScene& s : kScenes)
        if (label == s.label) return s;
    throw std::runtime_error("no busy scene " + std::string(label));
}

void enter(Game& g, const BusyScene& s) {
    g.engine.loadSceneNow(s.scene);
    s.setUp(g);
    for (std::uint64_t i = 0; i < 240; ++i) step(g, s, i);
    if (g.engine.activeScene() != s.scene)
        throw std::runtime_error(std::string(s.label) + " left for " + g.engine.activeScene());
}

CreditsPass creditsPass(int passes) {
    Game g;
    g.engine.loadSceneNow(scenes::Credits);
    CreditsPass out;
    tv::ObjectRef first = g.engine.world().find(names::CreditTexts);
    int frames = 0;
    for (int done = 0; done < passes && frames < 100000; ++frames) {
        const std::uint64_t before = allocationCount();
        g.frames(1);
        if (first) continue;  // the scene was built again: a pass ended
        first = g.engine.world().find(names::CreditTexts);
        ++done;
        out.framesPerPass = static_cast<double>(frames + 1) / done;
        out.allocationsAtReload = static_cast<double>(allocationCount() - before);
    }
    return out;
}

void step(Game& g, const BusyScene& s, std::uint64_t frame) {
    g.engine.runFrame(Game::kFrame);
    if (s.keep) s.keep(g, frame);
}

}  // namespace bench
