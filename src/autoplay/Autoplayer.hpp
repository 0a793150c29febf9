#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"
#include "platform/world/Random.hpp"

namespace tv {
class Engine;
class GameObject;
class Sprite;
class SpriteRenderer;
class Text;
}  // namespace tv

namespace tolvane {

// A player made of code. It uses only what a person has: it looks at the screen (which
// hoop and arrow pictures show, and where), and it touches the screen (taps on the
// play area, presses on buttons where they are drawn). It plays the whole game: logo,
// menu, tutorial, runs, result screen, pause and resume, settings and credits.
class Autoplayer {
public:
    // How well it plays.
    struct Skill {
        int reactionFrames = 3;    // frames between seeing a chance and touching
        float aimError = 0.05f;    // spread of the aim, in world units
        float colourMistakes = 0;  // share of shots taken with a wrong Colour
        int targetScore = 80;      // once reached it misses on purpose, so every run ends
    };
    struct Config {
        std::uint64_t seed = 1;
        int runs = 1;
        // Share of runs played well to a high target; the others end early.
        float strongShare = 0.25f;
        // Share of runs that pause and resume once.
        float pauseShare = 0.3f;
        // Every this many menu visits it looks at the settings, credits or tutorial.
        int detourEvery = 5;
        // Its runs are the day's challenge's: on the menu it presses Daily, never Start
        // and no detour, and presses nothing while the menu says the challenge is on its
        // way or the menu is flying out to it.
        bool daily = false;
        // Lines such as "best shown: 12" go here as they happen (flushed at once).
        std::FILE* report = nullptr;
        // When set, its taps go here instead of into the engine's input: a browser test
        // delivers each one as a real touch, down and up at once.
        std::function<void(tv::Vec2)> hands;
    };
    Autoplayer(tv::Engine& engine, Config config);

    // Looks at the screen and touches it; call before each frame with its duration.
    void beforeFrame(double frameSeconds);
    bool done() const { return runCount_ >= config_.runs; }

    int highestScore() const { return scoreCounts_.empty() ? 0 : scoreCounts_.rbegin()->first; }
    int stuckScenes() const { return stuck_; }
    std::string summary() const;

    static std::size_t residentBytes();

private:
    // The scenes it plays differently, told apart once as each comes in.
    enum class Scene { Other, ScoreMode, Tutorial, MainMenu, LoseScreen, Settings, Credits };
    // What it knows of an object by name: what the world answered for it, and the
    // object's picture and text, kept while the world's objects stay as they were (its
    // hierarchy epoch and order), so the frames in between look nothing up again; and where it
    // was last seen in this scene, and for how many frames it has stood still there.
    struct Found {
        const char* name = nullptr;
        std::uint64_t epoch = 0, layout = 0;
        tv::ObjectRef object;
        bool looked = false;  // sprite and text below are the object's
        const tv::SpriteRenderer* sprite = nullptr;
        const tv::Text* text = nullptr;
        const tv::Text* parsed = nullptr;  // the text whose version the score below was read from
        std::uint32_t parsedVersion = 0;
        int score = 0;
        bool seen = false;  // at holds a place
        tv::Vec2 at;
        int stillFor = 0;
    };
    Found& look(const char* name);
    tv::GameObject* find(const char* name) { return look(name).object.get(); }
    const tv::SpriteRenderer* spriteOf(Found& f);
    const tv::Text* textOf(Found& f);
    // Which of the six Colour pictures of a kind (the arrow's or the hoop's) a sprite is;
    // -1 for none. The pictures are looked up once: the library only ever grows.
    int colourOf(const tv::Sprite* sprite, bool hoop);

    void enterScene(const std::string& scene);
    void play(bool tutorial);
    // Presses pause or resume when a run's plan says so; true when that is this
    // frame's act.
    bool pauseOrResume(bool tutorial);
    // The lowest hoop on screen above the arrow, with how far it moved since the last
    // frame; null for none.
    Found* lowestHoop(float arrowY, float& vx);
    // Taps the play area (at field) when the hoop will meet the arrow's line.
    void shootWhenAligned(const tv::GameObject& target, float targetVx, tv::Vec3 arrow, tv::Vec2 field);
    // A miss of the aim in pixels, about normally spread by the skill's aim error.
    float aimError();
    void menu();
    void result();
    void leaveAfter(int frames, const char* button);
    // A press on this frame and a release on the next at the object's drawn place;
    // false if it is not on the screen or has not stood still for a few frames.
    bool press(const char* objectName);
    void tap(tv::Vec2 screen);
    // Whether the object found by that name has stood still for a few frames.
    bool still(Found& f, const tv::GameObject& o);
    void newRunSkill();
    void say(const std::string& line);

    tv::Engine& engine_;
    Config config_;
    // The game's own generator, so a seed plays the same game on every build.
    tv::Random rng_;
    Skill skill_;
    // The runs as the summary tells them, counted rather than listed, so the memory of a
    // long soak stays flat.
    int runCount_ = 0;
    std::map<int, int> scoreCounts_;  // score -> runs that ended with it
    std::string longestRun_;
    std::map<std::string, int> visits_;
    std::string scene_;
    Scene sceneKind_ = Scene::Other;
    int sceneFrames_ = 0, menuVisits_ = 0, stuck_ = 0;
    double dt_ = 1.0 / 60.0;

    // The finger: down this frame, up at the same place on the next.
    bool fingerDown_ = false;
    tv::Vec2 fingerAt_;
    int cooldown_ = 0;  // frames until it acts again

    // What it saw on earlier frames (a handful of objects: a list is quickest).
    std::deque<Found> found_;                // held by reference while more are added
    Found* recent_[16] = {};                 // by the name's pointer
    const tv::Sprite* pictures_[2][6] = {};  // arrows, hoops
    bool picturesKnown_ = false;
    bool willPause_ = false, paused_ = false;
    int pauseAt_ = 0, resumeAt_ = 0;
    bool shotWrong_ = false;
    bool reported_ = false;
    int step_ = 0;  // how far through a visit of the settings

    // Objects alive and the process's resident memory (bytes) when the tenth and the last
    // result screens appeared, for the summary.
    std::size_t liveAtTenth_ = 0, liveAtLast_ = 0, memAtTenth_ = 0, memAtHalf_ = 0, memAtLast_ = 0;
};

}  // namespace tolvane
