#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/Audio.hpp"
#include "audio/ClipLibrary.hpp"
#include "render/Sprite.hpp"
#include "store/Store.hpp"
#include "ui/Notice.hpp"
#include "world/Camera.hpp"
#include "world/Input.hpp"
#include "world/Log.hpp"
#include "world/Physics.hpp"
#include "world/Random.hpp"
#include "world/SceneCatalog.hpp"
#include "world/World.hpp"

namespace tv {

class Backend;
class Button;
class GameServicesClient;
class Renderer;
class SpriteRenderer;
class Slider;

struct EngineConfig {
    int screenWidth = 1080;
    int screenHeight = 1920;
    double fixedStep = 0.02;          // seconds of scaled time
    double maxFrameTime = 1.0 / 3.0;  // longer frames are clamped to this
    std::uint64_t seed = 1;
};

// The frame loop and the services every component reaches through its object.
// One frame: read input; deliver clicks; pump the game services; run the fixed steps
// due, each followed by the physics step and its contacts; run the per-frame steps;
// carry out destroys and the scene load; write the store; draw.
class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return world_; }
    Input& input() { return input_; }
    Physics& physics() { return physics_; }
    Audio& audio() { return audio_; }
    Store& store() { return store_; }
    Log& log() { return log_; }
    // The player's own notices: every error the log is given, shown over the game.
    Notice& notice() { return notice_; }
    Random& random() { return random_; }
    Camera& camera() { return camera_; }
    SpriteLibrary& sprites() { return sprites_; }
    ClipLibrary& clips() { return clips_; }
    SceneCatalog& scenes() { return scenes_; }
    const EngineConfig& config() const { return config_; }

    void setBackend(Backend* b);
    Backend* backend() const { return backend_; }
    Renderer* renderer() const { return renderer_; }
    void setRenderer(Renderer* r) { renderer_ = r; }
    void setServices(std::unique_ptr<GameServicesClient> client);
    GameServicesClient* services() const { return services_.get(); }

    // Screen
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }

    // Time
    float deltaTime() const { return deltaTime_; }  // scaled duration of this frame
    float fixedDeltaTime() const { return static_cast<float>(config_.fixedStep); }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }
    std::uint64_t frameCount() const { return frames_; }
    std::uint64_t fixedStepCount() const { return fixedSteps_; }
    // The scaled time not yet taken by a fixed step: with the time scale, what a
    // recording that starts mid-game needs to step as the game did.
    double stepRemainder() const { return accumulator_; }
    void resumeClock(double stepRemainder, float timeScale) {
        accumulator_ = stepRemainder;
        timeScale_ = timeScale;
    }

    // Scenes. A load takes effect at the end of the frame; the last request wins.
    void loadScene(std::string_view name);
    // Builds a scene at once (start-up and tests).
    void loadSceneNow(std::string_view name);
    const std::string& activeScene() const { return activeScene_; }
    const std::string& pendingScene() const { return pendingScene_; }

    // Window focus: true during the frame after the window lost focus or was minimised.
    bool focusLost() const { return focusLost_; }
    void reportFocusLost() { focusLostNext_ = true; }

    // The game asks the program to end (the back key on the main menu); the program
    // stops after this frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // One frame with the given duration in seconds (the caller's clock).
    void runFrame(double frameSeconds);

    // Called with the name of a component whose partner is missing; logs once.
    void warnOnce(std::string_view what);

    // Drawing: also used by screenshot and benchmarks.
    void draw();

    // Touch targets. A control's hit area is its picture, grown to at least
    // minimumHit() screen pixels each way where the picture is smaller; where grown
    // areas meet, the nearest control's centre takes the press. Set from how large a
    // screen pixel is shown: at least kTargetPoints points (CSS pixels on a page).
    static constexpr float kTargetPoints = 48.0f;
    void setPointsPerPixel(float points) { minimumHit_ = points > 0.0f ? kTargetPoints / points : 0.0f; }
    void setMinimumHit(float px) { minimumHit_ = px > 0.0f ? px : 0.0f; }
    float minimumHit() const { return minimumHit_; }
    // The control a press at p (screen pixels) would take, if any.
    bool onControl(Vec2 p) const;

    // The game's screen becomes w x h, and touch targets follow pointsPerPixel, at the
    // next scene load: a page turned or resized to another shape fits it then, never
    // in the middle of a scene.
    void resizeAtNextScene(int w, int h, float pointsPerPixel) { next_ = {w, h, pointsPerPixel}; }
    // Touch targets alone follow a new scale at the next scene load (a resized window).
    void pointsPerPixelAtNextScene(float pointsPerPixel) { next_.pointsPerPixel = pointsPerPixel; }

    // Shakes the phone or the controllers, through the backend; none without one.
    void vibrate(int milliseconds, float strength);

private:
    void runStarts();
    void tapKeys();
    void deliverClicks();
    void deliverKeys();
    void markPressed(bool pressed);
    void fixedSteps();
    void updates();
    // One walk over the started behaviours of active objects, calling step on each.
    struct StepList;
    void runStep(StepList& list, Behaviour::Steps kind, void (Behaviour::*step)());
    void endOfFrame();
    void buildScene(const std::string& name);

    EngineConfig config_;
    Notice notice_;  // before the log, which tells it until the very end
    Log log_;
    Store store_;
    World world_;
    Input input_;
    Physics physics_;
    Audio audio_;
    Random random_;
    Camera camera_;
    SpriteLibrary sprites_;
    ClipLibrary clips_;
    SceneCatalog scenes_;
    Backend* backend_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<GameServicesClient> services_;

    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    double accumulator_ = 0;
    std::uint64_t frames_ = 0, fixedSteps_ = 0;
    std::uint64_t startsEpoch_ = 0;  // the world's epoch when no start was left due
    std::string activeScene_, pendingScene_;
    bool focusLost_ = false, focusLostNext_ = false;
    bool quitRequested_ = false;

    // Per-finger pressed controls, kept between frames.
    struct Press {
        int fingerId;
        ObjectRef target;
        bool over;  // the finger was over its control when last seen
    };
    std::vector<Press> presses_;
    float minimumHit_ = 0.0f;
    struct NextScreen {
        int w = 0, h = 0;
        float pointsPerPixel = 0.0f;
    } next_;
    // The behaviours that take a step, in the order the walk over every object and its
    // behaviours meets them, rebuilt when the world's layout changes.
    struct StepCall {
        GameObject* object;
        Behaviour* behaviour;
    };
    struct StepList {
        std::uint64_t layout = 0;
        std::vector<StepCall> calls;
    };
    StepList updateCalls_, fixedCalls_;
    std::vector<std::string> warned_;
    // Reused every frame so drawing allocates nothing.
    std::vector<const SpriteRenderer*> drawList_;
};

// A partner found by its object's name at scene start. A missing one is logged once
// and comes back empty, so the caller can skip what needs it instead of crashing.
template <class T>
Ref<T> findPartner(Engine& engine, std::string_view objectName) {
    Ref<T> r = engine.world().findComponent<T>(objectName);
    if (!r)
        engine.warnOnce(std::string("Scene \"") + engine.activeScene() + "\" has no object \"" +
                        std::string(objectName) + "\" with the component a step needs; that step is skipped.");
    return r;
}

inline ObjectRef findPartnerObject(Engine& engine, std::string_view objectName) {
    ObjectRef r = engine.world().find(objectName);
    if (!r)
        engine.warnOnce(std::string("Scene \"") + engine.activeScene() + "\" has no object \"" +
                        std::string(objectName) + "\"; the step that needs it is skipped.");
    return r;
}

}  // namespace tv
