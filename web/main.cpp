// tolvane in a browser. The page (web/page.js) turns its query into the desktop
// program's options, restores the saved data folder, then calls tv_web_frame once per
// game frame and reports every finger as it comes.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/backends/web/WebBackend.hpp"
#include "platform/record/Recorder.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "run/RunRecorder.hpp"
#include "run/RunWatcher.hpp"
#include "scenes/Game.hpp"
#include "services/CloudDatabase.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/HttpGameServices.hpp"
#include "services/LocalGameServices.hpp"
#include "start/Options.hpp"
#include "start/Session.hpp"
#include "start/Startup.hpp"

// Every allocation on the C++ side is counted, so a benchmark can tell whether a
// frame allocates (tolvane.allocations()); a counter costs nothing worth measuring.
namespace {
double allocationCount = 0;
}  // namespace

void* operator new(std::size_t n) {
    allocationCount += 1;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The folder the page keeps between visits (see web/page.js); the cloud sits beside
// it as on the desktop.
constexpr const char* kDataDir = "/persist/Tolvane";
// A replay's own folder, which nothing keeps.
constexpr const char* kScratch = "/scratch";
// Recorded frames a replay runs per frame of the page, drawing only the last.
constexpr int kReplayBatch = 60;

struct Game {
    std::unique_ptr<tolvane::start::Startup> start;
    const tolvane::start::Options& opt;
    tv::Engine& engine;
    tv::WebBackend backend;
    tv::Recorder& recorder;
    const tv::Replay& replay;
    std::size_t replayAt = 0;
    tolvane::Autoplayer* bot = nullptr;
    // The runs, whose recordings prove scores to a server and are kept with bests.
    tolvane::run::RunRecorder* runs = nullptr;
    // A run chosen on the leaderboard screen (or ?watch=N), watched in place of the
    // game; the page's fingers and back go to its controls meanwhile.
    std::unique_ptr<tolvane::run::RunWatcher> watcher;
    tv::Input watchKeys;
    int framesRun = 0;
    int framesAsked = 0;  // by the page, whatever they ran
    bool over = false;
    std::string result;  // what the page may read: the state, a replay's verdict

    explicit Game(std::unique_ptr<tolvane::start::Startup> s)
        : start(std::move(s)),
          opt(start->options()),
          engine(start->engine()),
          backend(opt.screenWidth, opt.screenHeight, true, !opt.screenshot.empty(), !opt.headless),
          recorder(start->recorder()),
          replay(start->replay()) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    // The engine's objects may stop their sounds as they go; they find no device then.
    ~Game() { engine.setBackend(nullptr); }
};

std::unique_ptr<Game> game;
// Set by the page before main (?hands): the autoplayer's taps wait here for the page's
// test to deliver them as real touches: pending, x, y in game pixels.
bool useHands = false;
float handTap[3] = {};
// Set by the page before main: CSS pixels per game pixel, for touch targets of a thumb's size.
float touchScale = 0.0f;

bool watchingNow() { return game && game->watcher && game->watcher->watching(); }

// ?watch=N: the kept run at rank N of the local cloud's board (with ?daily, of the
// day's challenge), or empty after saying why there is none.
std::string watchedRun(const tolvane::start::Options& opt, const std::string& cloudPath) {
    const std::string board =
        opt.daily ? tolvane::DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                  : std::string(tolvane::GPGSIds::leaderboard_best_score);
    const auto run = tolvane::CloudDatabase(cloudPath).runAt(board, opt.watchRank);
    if (!run || run->recording.empty())
        std::fprintf(stderr, "tolvane: no kept run at rank %d of %s to watch\n", opt.watchRank, board.c_str());
    return run ? run->recording : std::string();
}

int fail(const std::string& why) {
    std::fprintf(stderr, "tolvane: %s\n", why.c_str());
    return 2;
}

// Feeds the next recorded frame's input and runs it; false when the recording is over.
bool replayFrame(Game& g) {
    if (g.replayAt >= g.replay.frames.size()) return false;
    const tv::Replay::Frame& f = g.replay.frames[g.replayAt++];
    tolvane::run::feedEvents(g.engine, f);
    g.engine.runFrame(f.seconds);
    return true;
}

void finishReplay(Game& g) {
    const std::string reached = tolvane::run::finalState(g.engine);
    if (g.replay.finalState.empty()) {
        g.result =
            "replayed " + std::to_string(g.replayAt) + " frames; the recording has no final state; reached: " + reached;
        std::printf("%s\n", g.result.c_str());
    } else if (reached != g.replay.finalState) {
        g.result = "replay mismatch: recorded " + g.replay.finalState + ", replayed " + reached;
        std::fprintf(stderr, "tolvane: the replay did not reach the recorded state\n  recorded: %s\n  replayed: %s\n",
                     g.replay.finalState.c_str(), reached.c_str());
    } else {
        g.result = "replayed " + std::to_string(g.replayAt) + " frames; same final state: " + reached;
        std::printf("%s\n", g.result.c_str());
    }
}

// What the page says to assistive tools: the screen in words, then a line for each
// thing on it worth saying, as the screen shows it. An object off the screen, or a
// text showing nothing, says nothing; one without a text says its label alone.
struct ScreenWords {
    const char* scene;
    const char* words;
};
constexpr ScreenWords kScreens[] = {
    {tolvane::scenes::Intro, "Title"},       {tolvane::scenes::MainMenu, "Main menu"},
    {tolvane::scenes::ScoreMode, "Playing"}, {tolvane::scenes::Tutorial, "Tutorial"},
    {tolvane::scenes::LoseScreen, "Result"}, {tolvane::scenes::Settings, "Settings"},
    {tolvane::scenes::Credits, "Credits"},
};
struct Said {
    const char* scene;
    const char* object;
    const char* label;
};
constexpr Said kSaid[] = {
    {tolvane::scenes::ScoreMode, tolvane::names::ScoreText, "Score "},
    {tolvane::scenes::ScoreMode, tolvane::names::BestScore, ""},
    {tolvane::scenes::ScoreMode, tolvane::names::Question, ""},
    {tolvane::scenes::Tutorial, tolvane::names::GuideText, ""},
    {tolvane::scenes::Tutorial, tolvane::names::ScoreText, "Score "},
    {tolvane::scenes::LoseScreen, tolvane::names::LossCauseText, ""},
    {tolvane::scenes::LoseScreen, tolvane::names::DailyText, ""},
    {tolvane::scenes::LoseScreen, tolvane::names::ScoreText, "Score "},
    {tolvane::scenes::LoseScreen, tolvane::names::ScoreTime, "Time "},
    {tolvane::scenes::LoseScreen, tolvane::names::NewBest, "New best!"},
    {tolvane::scenes::LoseScreen, tolvane::names::BestText, "Best "},
    {tolvane::scenes::LoseScreen, tolvane::names::BestTime, "Best time "},
    {tolvane::scenes::Settings, tolvane::names::UserStatus, ""},
};
// The buttons drawn as pictures alone, in their words: said in one line, those shown
// now (a panel's appear as it opens), in the order a reader meets them.
constexpr Said kButtons[] = {
    {tolvane::scenes::MainMenu, tolvane::names::StartButton, "Play"},
    {tolvane::scenes::MainMenu, tolvane::names::CreditsButton, "Credits"},
    {tolvane::scenes::MainMenu, tolvane::names::SettingsButton, "Settings"},
    {tolvane::scenes::MainMenu, tolvane::names::AchievementsButton, "Achievements"},
    {tolvane::scenes::MainMenu, tolvane::names::LeaderboardButton, "Leaderboards"},
    {tolvane::scenes::MainMenu, tolvane::names::TutorialButton, "Tutorial"},
    {tolvane::scenes::MainMenu, tolvane::names::DailyButton, "Daily challenge"},
    {tolvane::scenes::ScoreMode, tolvane::names::PauseButton, "Pause"},
    {tolvane::scenes::ScoreMode, tolvane::names::HomeButton, "Home"},
    {tolvane::scenes::ScoreMode, tolvane::names::RestartButton, "Restart"},
    {tolvane::scenes::ScoreMode, tolvane::names::YesButton, "Yes"},
    {tolvane::scenes::ScoreMode, tolvane::names::NoButton, "No"},
    {tolvane::scenes::LoseScreen, tolvane::names::HomeButton, "Home"},
    {tolvane::scenes::LoseScreen, tolvane::names::PlayAgainButton, "Play again"},
    {tolvane::scenes::Credits, tolvane::names::HomeButton, "Home"},
};

// A text as read: its colour tags left out, its line breaks as spaces.
void appendShown(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 7, "<color=") == 0 || text.compare(i, 8, "</color>") == 0) {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += text[i] == '\n' ? ' ' : text[i];
    }
}

// Whether any of an object's box is inside the screen: a panel's buttons wait out of
// sight until it opens.
bool onScreen(const tv::Engine& engine, const tv::GameObject& o) {
    const tv::Vec3 p = o.position();
    const tv::Vec2 half = o.rectSize() * 0.5f;
    return p.x + half.x > 0 && p.x - half.x < static_cast<float>(engine.screenWidth()) && p.y + half.y > 0 &&
           p.y - half.y < static_cast<float>(engine.screenHeight());
}

}  // namespace

extern "C" {

// One frame of the page: the time since the last one in seconds. Returns 1 once the
// options' frames, replay or autoplay are done (the page then stops asking).
EMSCRIPTEN_KEEPALIVE int tv_web_frame(double seconds) {
    if (!game || game->over) return 1;
    Game& g = *game;
    // The page has shown the first frame: the files a first visit makes come now.
    if (++g.framesAsked == 2) g.start->firstFrameDrawn();
    if (!g.opt.replay.empty()) {
        tv::Renderer* r = g.backend.renderer();
        g.engine.setRenderer(nullptr);
        for (int i = 0; i < kReplayBatch - 1 && g.replayAt + 1 < g.replay.frames.size(); ++i) replayFrame(g);
        g.engine.setRenderer(r);
        if (!replayFrame(g)) {
            finishReplay(g);
            g.over = true;
        }
        return g.over ? 1 : 0;
    }
    if (g.bot && g.bot->done()) {
        std::fputs(g.bot->summary().c_str(), stdout);
        g.over = true;
        tolvane::start::settleAtEnd(g.engine);
        return 1;
    }
    if (g.watcher && g.watcher->watching()) {
        g.watchKeys.beginFrame();
        g.watcher->frame(g.watchKeys, seconds);
        return 0;
    }
    if (g.backend.takeFocusLost()) {
        if (g.recorder.isOpen()) g.recorder.focusLost();
        if (g.runs) g.runs->focusLost();
        g.engine.reportFocusLost();
    }
    if (g.opt.headless) seconds = 1.0 / g.opt.fps;
    if (g.bot) g.bot->beforeFrame(seconds);
    if (g.runs) g.runs->beforeFrame(seconds);
    if (g.recorder.isOpen())
        g.recorder.runFrame(seconds);
    else
        g.engine.runFrame(seconds);
    if (g.runs) g.runs->afterFrame();
    if (g.watcher) g.watcher->afterGameFrame();
    ++g.framesRun;
    if (g.opt.frames && g.framesRun >= *g.opt.frames) {
        g.over = true;
        tolvane::start::settleAtEnd(g.engine);
    }
    return g.over ? 1 : 0;
}

// A finger in game pixels (origin bottom left): 0 down, 1 move, 2 up. The mouse is
// finger 0, touches 1 and up, as on the desktop.
EMSCRIPTEN_KEEPALIVE void tv_web_finger(int kind, int id, float x, float y) {
    if (!game || !game->opt.replay.empty()) return;
    tv::Input& in = watchingNow() ? game->watchKeys : game->engine.input();
    if (kind == 0)
        in.fingerDown(id, {x, y});
    else if (kind == 1)
        in.fingerMove(id, {x, y});
    else
        in.fingerUp(id, {x, y});
}

EMSCRIPTEN_KEEPALIVE void tv_web_cancel() {
    if (game && game->opt.replay.empty()) game->engine.input().cancelAll();
}

// A key of the page's keyboard as the game's key (tv::Key's number), as the desktop's are.
EMSCRIPTEN_KEEPALIVE void tv_web_key(int key) {
    if (!game || !game->opt.replay.empty()) return;
    if (key > static_cast<int>(tv::Key::None) && key <= static_cast<int>(tv::Key::Other))
        game->engine.input().pressKey(static_cast<tv::Key>(key));
}

EMSCRIPTEN_KEEPALIVE void tv_web_back() {
    if (game && game->opt.replay.empty()) (watchingNow() ? game->watchKeys : game->engine.input()).pressBack();
}

// The page was hidden or left: as a lost focus on the desktop.
EMSCRIPTEN_KEEPALIVE void tv_web_hidden() {
    if (game && game->opt.replay.empty()) game->backend.reportHidden();
}

// The page's fonts arrived after the game started.
EMSCRIPTEN_KEEPALIVE void tv_web_fonts_changed() {
    if (game) game->backend.reportFontsChanged();
}

EMSCRIPTEN_KEEPALIVE double tv_web_allocations() { return allocationCount; }

// With a services server: "signedIn=0|1 pending=N outbox=N unanswered=N offline=0|1":
// requests whose replies the game has not had yet, those of them kept in the outbox,
// those the server has still to answer, and whether it was found unreachable; empty
// without one.
EMSCRIPTEN_KEEPALIVE const char* tv_web_services() {
    static std::string text;
    const auto* online = game ? dynamic_cast<const tolvane::HttpGameServices*>(game->engine.services()) : nullptr;
    text = online ? "signedIn=" + std::to_string(online->isSignedIn() ? 1 : 0) +
                        " pending=" + std::to_string(online->pending()) +
                        " outbox=" + std::to_string(online->waitingInOutbox()) +
                        " unanswered=" + std::to_string(online->unanswered()) +
                        " offline=" + std::to_string(online->offline() ? 1 : 0)
                  : std::string();
    return text.c_str();
}

// The account's life from the page's console (tolvane.signOutEverywhere(),
// tolvane.linkCode()): started here under the page's id, its answer read with
// tv_web_account_answer: "" while it is on its way, then "1 " or "0 " and the words.
std::map<int, std::string> accountAnswers;

// action: 0 signs out everywhere, 1 makes a link code.
EMSCRIPTEN_KEEPALIVE int tv_web_account(int id, int action) {
    auto* online = game ? dynamic_cast<tolvane::HttpGameServices*>(game->engine.services()) : nullptr;
    if (!online || action < 0 || action > 1) return 0;
    const auto reply = [id](bool ok, const std::string& m) { accountAnswers[id] = (ok ? "1 " : "0 ") + m; };
    // Asked for in any scene, also before the main menu has set the client up.
    online->initialize();
    online->activate();
    if (action == 0)
        online->signOutEverywhere(reply);
    else
        online->makeLinkCode(reply);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* tv_web_account_answer(int id) {
    static std::string text;
    const auto it = accountAnswers.find(id);
    if (it == accountAnswers.end()) return "";
    text = std::move(it->second);
    accountAnswers.erase(it);
    return text.c_str();
}

// 0 while the game is paused.
EMSCRIPTEN_KEEPALIVE float tv_web_time_scale() { return game ? game->engine.timeScale() : 1.0f; }

EMSCRIPTEN_KEEPALIVE void tv_web_use_hands() { useHands = true; }

EMSCRIPTEN_KEEPALIVE void tv_web_touch_scale(float cssPerPixel) { touchScale = cssPerPixel; }

// The page's shape changed: the game fits it from the next scene on. A recording or a
// replay keeps the screen it started with.
EMSCRIPTEN_KEEPALIVE void tv_web_refit(int w, int h, float cssPerPixel) {
    if (!game || !game->opt.replay.empty() || game->recorder.isOpen()) return;
    if (w <= 0 || h <= 0 || w > tv::Replay::kMaxPixels || h > tv::Replay::kMaxPixels) return;
    game->engine.resizeAtNextScene(w, h, cssPerPixel);
}

// The autoplayer's last tap not yet delivered; the page clears pending once it took it.
EMSCRIPTEN_KEEPALIVE float* tv_web_hand_tap() { return handTap; }

// The scene and the stored run and best, as a replay compares them; or a replay's
// verdict; while a run is watched, "watching " and that run's.
EMSCRIPTEN_KEEPALIVE const char* tv_web_state() {
    if (!game) return "";
    if (watchingNow()) {
        // A watched run's own state, as a replay's.
        game->result = "watching " + tolvane::run::finalState(*game->watcher->watched());
        return game->result.c_str();
    }
    if (game->result.empty() || game->opt.replay.empty()) game->result = tolvane::run::finalState(game->engine);
    return game->result.c_str();
}

// The page's words for the screen (see kSaid), one line each, or null while they are
// what they were at the last call. Built in kept strings: a steady screen allocates
// nothing.
EMSCRIPTEN_KEEPALIVE const char* tv_web_said() {
    static std::string now, last;
    if (!game) return nullptr;
    tv::Engine& engine = game->engine;
    const std::string& scene = engine.activeScene();
    now.clear();
    const char* words = scene.c_str();
    for (const ScreenWords& s : kScreens)
        if (scene == s.scene) words = s.words;
    now += words;
    for (const Said& s : kSaid) {
        if (scene != s.scene) continue;
        const tv::GameObject* o = engine.world().find(s.object).get();
        if (!o) continue;
        const tv::Text* text = o->get<tv::Text>();
        if (text && text->text().empty()) continue;
        now += '\n';
        now += s.label;
        if (text) appendShown(now, text->text());
    }
    const char* joiner = "\nButtons: ";
    for (const Said& b : kButtons) {
        if (scene != b.scene) continue;
        const tv::GameObject* o = engine.world().find(b.object).get();
        if (!o || !o->activeInHierarchy() || !o->get<tv::Button>() || !onScreen(engine, *o)) continue;
        now += joiner;
        now += b.label;
        joiner = ", ";
    }
    if (now == last) return nullptr;
    std::swap(now, last);
    return last.c_str();
}

// Ends a recording (?record): writes its final state and closes the file.
EMSCRIPTEN_KEEPALIVE int tv_web_finish_recording() {
    if (!game || !game->recorder.isOpen()) return 0;
    game->engine.store().flush();
    return game->recorder.finish(tolvane::run::finalState(game->engine)) ? 1 : 0;
}

}  // extern "C"

// What the page's start-up takes from the browser.
tolvane::start::Startup::Host pageHost() {
    tolvane::start::Startup::Host host;
    host.dataDir = kDataDir;
    host.scratchDir = [] { return std::string(kScratch); };
    host.player = "player";
    host.openOnline = [](tolvane::HttpGameServices::Options services, std::string&) {
        return std::make_unique<tolvane::HttpGameServices>(std::move(services));
    };
    // The page tells the player what was lost in its own words, over the canvas.
    host.engineMade = [](tv::Engine& engine) { engine.log().setOnError({}); };
    // A first visit's files wait for its first frame: every byte and every moment
    // before it is waited for on a phone.
    host.firstFrameFirst = true;
    host.autoplay = [](tolvane::Autoplayer::Config& bc) {
        if (!useHands) return;
        // Runs that end soon and no detours: a walk through every screen once.
        bc.strongShare = 0;
        bc.pauseShare = 0;
        bc.detourEvery = 0;
        bc.hands = [](tv::Vec2 p) {
            handTap[0] = 1;
            handTap[1] = p.x;
            handTap[2] = p.y;
        };
    };
    return host;
}

int main(int argc, char** argv) {
    tolvane::start::Options options;
    std::string error;
    if (!tolvane::start::parseOptions(argc, argv, options, error)) return fail(error);
    auto start = std::make_unique<tolvane::start::Startup>(options, pageHost());
    if (const std::optional<int> status = start->open()) return *status;
    game = std::make_unique<Game>(std::move(start));
    Game& g = *game;
    tv::Engine& engine = g.engine;
    const tolvane::start::Options& opt = g.opt;
    // ?link=CODE: the account of the device that showed the code, before the sign-in
    // after the intro.
    if (auto* online = dynamic_cast<tolvane::HttpGameServices*>(engine.services());
        online && opt.accountAction == "link")
        online->linkWith(opt.accountCode, [&engine](bool ok, const std::string& m) {
            if (ok)
                engine.log().warn(m);
            else
                engine.log().error("the link code was not taken: " + m);
        });
    // Kept for the whole game, so a recording holds one size throughout; a replay takes its recording's.
    engine.setPointsPerPixel(touchScale);
    if (const std::optional<int> status = g.start->begin(g.backend)) return *status;
    g.bot = g.start->bot();
    g.runs = g.start->runs();
    if (!g.start->replaying() && !g.bot) g.watcher = std::make_unique<tolvane::run::RunWatcher>(engine);
    if (g.watcher && opt.watchRank && !opt.services.empty()) {
        // The server's kept run, once signed in.
        g.watcher->ask(opt.daily ? tolvane::DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                                 : std::string(tolvane::GPGSIds::leaderboard_best_score),
                       opt.watchRank);
    } else if (g.watcher && opt.watchRank) {
        const std::string run = watchedRun(opt, g.start->cloudPath());
        if (!run.empty() && !g.watcher->watch(run, error))
            std::fprintf(stderr, "tolvane: that run cannot be watched here: %s\n", error.c_str());
    }
    return 0;
}
