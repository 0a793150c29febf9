#include "world/Engine.hpp"

#include <algorithm>
#include <cmath>

#include "backends/Backend.hpp"
#include "render/Image.hpp"
#include "render/Renderer.hpp"
#include "render/SpriteRenderer.hpp"
#include "ui/Button.hpp"
#include "ui/Slider.hpp"
#include "ui/Text.hpp"
#include "ui/Toggle.hpp"
#include "world/GameServicesClient.hpp"
#include "world/KeyTap.hpp"

namespace tv {

Engine::Engine(EngineConfig config) : config_(config), store_(log_), world_(*this), random_(config.seed) {
    log_.setOnError([this](std::string_view words) { notice_.tell(words); });
    camera_.setScreen(config_.screenWidth, config_.screenHeight);
    drawList_.reserve(256);
    presses_.reserve(8);
}

Engine::~Engine() {
    store_.flush();
    // Objects go while the services they may still call are alive.
    world_.destroyAll();
    services_.reset();
}

void Engine::setBackend(Backend* b) {
    backend_ = b;
    renderer_ = b ? b->renderer() : nullptr;
    audio_.setDevice(b ? b->audio() : nullptr);
}

void Engine::setServices(std::unique_ptr<GameServicesClient> client) { services_ = std::move(client); }

void Engine::loadScene(std::string_view name) { pendingScene_.assign(name.data(), name.size()); }

void Engine::loadSceneNow(std::string_view name) {
    pendingScene_.clear();
    buildScene(std::string(name));
}

void Engine::buildScene(const std::string& name) {
    const SceneCatalog::Builder* builder = scenes_.find(name);
    if (!builder) {
        log_.error("There is no scene named \"" + name + "\"; staying in \"" + activeScene_ + "\".");
        return;
    }
    world_.destroyScene();
    presses_.clear();
    if (next_.w > 0 && next_.h > 0) {
        config_.screenWidth = next_.w;
        config_.screenHeight = next_.h;
        camera_.setScreen(next_.w, next_.h);
        if (renderer_) renderer_->resize(next_.w, next_.h);
    }
    if (next_.pointsPerPixel > 0.0f) setPointsPerPixel(next_.pointsPerPixel);
    next_ = {};
    activeScene_ = name;
    (*builder)(*this);
    // Creation steps of the whole scene first, then the starts: fitting code relies on
    // running before anyone records a position.
    const auto& objs = world_.ordered();
    for (std::size_t i = 0; i < objs.size(); ++i) {
        GameObject* o = objs[i];
        for (Behaviour* b : o->behaviours())
            if (!b->created_) {
                b->created_ = true;
                b->onCreate();
            }
    }
    runStarts();
}

void Engine::runStarts() {
    // Nothing became active or was added since the last pass: no start is due. A start
    // that changes the world moves the epoch on, so the next frame looks again.
    const std::uint64_t epoch = world_.hierarchyEpochValue();
    if (epoch == startsEpoch_) return;
    const auto& objs = world_.ordered();
    for (std::size_t i = 0; i < objs.size(); ++i) {
        GameObject* o = objs[i];
        if (!o->activeInHierarchy()) continue;
        const auto& bs = o->behaviours();
        for (std::size_t k = 0; k < bs.size(); ++k) {
            Behaviour* b = bs[k];
            if (b->started_) continue;
            if (!b->created_) {
                b->created_ = true;
                b->onCreate();
            }
            b->started_ = true;
            b->onStart();
        }
    }
    startsEpoch_ = epoch;
}

void Engine::runFrame(double frameSeconds) {
    ++frames_;
    focusLost_ = focusLostNext_;
    focusLostNext_ = false;
    input_.beginFrame();
    if (services_ && services_->overlayOpen()) {
        // The client's own screen lies over the game and takes the touches.
        services_->handleOverlayInput(input_);
        if (input_.backPressed()) services_->closeOverlay();
        input_.cancelAll();
        input_.beginFrame();
    }
    runStarts();
    tapKeys();
    deliverClicks();
    deliverKeys();
    if (services_) services_->pump();

    const double real = frameSeconds > 0.0 ? frameSeconds : 0.0;
    const double clamped = std::min(real, config_.maxFrameTime);
    // Game time is clamped so a hitch does not throw things through walls; sounds play
    // on in real time, so one that has ended never counts as playing.
    unscaledDeltaTime_ = static_cast<float>(real);
    deltaTime_ = static_cast<float>(clamped * timeScale_);
    audio_.tick(unscaledDeltaTime_);

    fixedSteps();
    updates();
    endOfFrame();
    notice_.advance(real);
    if (renderer_) draw();
}

void Engine::fixedSteps() {
    if (timeScale_ <= 0.0f) return;
    accumulator_ += static_cast<double>(deltaTime_);
    const double step = config_.fixedStep;
    // A hair of slack so 0.02 s frames give exactly one step despite rounding.
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        ++fixedSteps_;
        runStep(fixedCalls_, Behaviour::kFixedUpdate, &Behaviour::onFixedUpdate);
        physics_.step(static_cast<float>(step));
        // The scale may have dropped to 0 inside a step (a pause from a contact).
        if (timeScale_ <= 0.0f) {
            accumulator_ = 0;
            break;
        }
    }
    if (accumulator_ < 0) accumulator_ = 0;
}

void Engine::updates() { runStep(updateCalls_, Behaviour::kUpdate, &Behaviour::onUpdate); }

void Engine::runStep(StepList& list, Behaviour::Steps kind, void (Behaviour::*step)()) {
    if (list.layout != world_.layoutVersion()) {
        list.calls.clear();
        for (GameObject* o : world_.ordered())
            for (Behaviour* b : o->behaviours())
                if (b->steps() & kind) list.calls.push_back({o, b});
        list.layout = world_.layoutVersion();
    }
    // By index, as a walk over the objects would go: a step may show, hide or make
    // objects (destroys wait for the frame's end, so every object listed outlives the
    // walk). An object made or a behaviour added meanwhile has not started, so none is
    // missed. An object's activity is asked once, when the walk reaches it, so a
    // behaviour that hides its own object still lets the object's later ones run.
    const std::vector<StepCall>& calls = list.calls;
    const GameObject* reached = nullptr;
    bool active = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const StepCall& c = calls[i];
        if (c.object != reached) {
            reached = c.object;
            active = c.object->activeInHierarchy();
        }
        if (active && c.behaviour->started_) (c.behaviour->*step)();
    }
}

void Engine::endOfFrame() {
    world_.flushDestroys();
    if (!pendingScene_.empty()) {
        std::string name;
        name.swap(pendingScene_);
        buildScene(name);
    }
    store_.flush();
}

namespace {

// How far p lies outside o's rectangle, each way, grown to minimum where smaller;
// negative or zero inside.
Vec2 outside(const GameObject& o, Vec2 p, float minimum) {
    const Vec3 c = o.position();
    const Vec3 s = o.lossyScale();
    const Vec2 h{std::max(0.5f * o.rectSize().x * std::fabs(s.x), 0.5f * minimum),
                 std::max(0.5f * o.rectSize().y * std::fabs(s.y), 0.5f * minimum)};
    return {std::fabs(p.x - c.x) - h.x, std::fabs(p.y - c.y) - h.y};
}

bool isControl(const GameObject& o) {
    if (o.space() != Space::Screen || !o.activeInHierarchy()) return false;
    const Button* b = o.get<Button>();
    return (b && b->interactable) || o.get<Slider>() || o.get<Toggle>();
}

// The control a finger touches: the last drawn (topmost) active one whose picture is
// under it; else, of those whose grown hit area is, the one with the nearest centre.
GameObject* controlAt(const World& world, Vec2 p, float minimum) {
    const auto& objs = world.ordered();
    GameObject* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (std::size_t i = objs.size(); i-- > 0;) {
        GameObject* o = objs[i];
        if (!isControl(*o)) continue;
        const Vec2 d = outside(*o, p, 0.0f);
        if (d.x <= 0.0f && d.y <= 0.0f) return o;
        if (minimum <= 0.0f) continue;
        const Vec2 g = outside(*o, p, minimum);
        if (g.x > 0.0f || g.y > 0.0f) continue;
        const Vec3 c = o->position();
        const float distance = std::hypot(p.x - c.x, p.y - c.y);
        if (!nearest || distance < nearestDistance) {
            nearest = o;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void dragSlider(GameObject& o, Slider& s, Vec2 p) {
    const float scale = std::fabs(o.lossyScale().x);
    const float w = o.rectSize().x * scale;
    const float margin = std::min(s.endMargin * scale, 0.5f * w);
    const float travel = w - 2.0f * margin;
    if (travel <= 0) return;
    s.setValue((p.x - (o.position().x - 0.5f * w + margin)) / travel);  // clamped to 0..1
}

}  // namespace

void Engine::vibrate(int milliseconds, float strength) {
    if (backend_ && milliseconds > 0 && strength > 0.0f) backend_->vibrate(milliseconds, std::min(strength, 1.0f));
}

bool Engine::onControl(Vec2 p) const { return controlAt(world_, p, minimumHit_) != nullptr; }

void Engine::markPressed(bool pressed) {
    for (const Press& press : presses_)
        if (GameObject* o = press.target.get())
            if (auto* b = o->get<Button>()) b->pressed_ = pressed && press.over;
}

void Engine::deliverClicks() {
    markPressed(false);
    for (const Touch& t : input_.touches()) {
        auto press =
            std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.fingerId == t.fingerId; });
        if (t.phase == TouchPhase::Began) {
            GameObject* hit = controlAt(world_, t.position, minimumHit_);
            if (press != presses_.end()) presses_.erase(press);
            if (!hit) continue;
            presses_.push_back({t.fingerId, hit->ref(), true});
            if (auto* s = hit->get<Slider>()) dragSlider(*hit, *s, t.position);
            continue;
        }
        if (press == presses_.end()) continue;
        GameObject* target = press->target.get();
        if (!target || !target->activeInHierarchy()) {
            presses_.erase(press);
            continue;
        }
        if (auto* s = target->get<Slider>()) {
            if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Ended) dragSlider(*target, *s, t.position);
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) presses_.erase(press);
            continue;
        }
        press->over = controlAt(world_, t.position, minimumHit_) == target;
        if (t.phase == TouchPhase::Ended) {
            const bool over = press->over;
            presses_.erase(press);
            if (!over) continue;
            if (auto* tg = target->get<Toggle>()) tg->setIsOn(!tg->isOn());
            if (auto* b = target->get<Button>()) b->click();
        } else if (t.phase == TouchPhase::Canceled) {
            presses_.erase(press);
        }
    }
    markPressed(true);
}

void Engine::tapKeys() {
    if (input_.keys().empty()) return;
    for (GameObject* o : world_.ordered()) {
        if (!o->activeInHierarchy()) continue;
        const KeyTap* t = o->get<KeyTap>();
        if (!t || !input_.keyPressed(t->key)) continue;
        const Vec2 p = o->position().xy();
        input_.tap(KeyTap::kFinger, o->space() == Space::World ? camera_.worldToScreen(p) : p);
        return;  // one finger, one tap a frame
    }
}

void Engine::deliverKeys() {
    for (const Key k : input_.keys()) {
        // The topmost active button bound to the key, as a finger would find it.
        const auto& objs = world_.ordered();
        for (std::size_t i = objs.size(); i-- > 0;) {
            GameObject* o = objs[i];
            if (o->space() != Space::Screen || !o->activeInHierarchy()) continue;
            const Button* b = o->get<Button>();
            if (!b || !b->interactable || b->key != k) continue;
            b->click();
            break;
        }
    }
}

void Engine::warnOnce(std::string_view what) {
    for (const auto& w : warned_)
        if (w == what) return;
    warned_.emplace_back(what);
    log_.warn(std::string(what));
}

namespace {

// An image on a held button is drawn darker by the button's pressed tint.
Color heldColour(const GameObject& o, Color c) {
    const Button* b = o.get<Button>();
    if (!b || !b->pressed()) return c;
    const auto mul = [](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>((static_cast<unsigned>(x) * y + 127) / 255);
    };
    const Color t = b->pressedTint;
    return {mul(c.r, t.r), mul(c.g, t.g), mul(c.b, t.b), mul(c.a, t.a)};
}

}  // namespace

void Engine::draw() {
    if (!renderer_) return;
    renderer_->beginFrame(camera_.background);
    // World sprites by sorting order, then creation order.
    drawList_.clear();
    for (GameObject* o : world_.ordered()) {
        if (o->space() != Space::World || !o->activeInHierarchy()) continue;
        if (const auto* sr = o->get<SpriteRenderer>(); sr && sr->sprite) drawList_.push_back(sr);
    }
    std::sort(drawList_.begin(), drawList_.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->object().serial() < b->object().serial();
    });
    const float ppu = camera_.pixelsPerUnit();
    for (const SpriteRenderer* sr : drawList_) {
        const GameObject& o = sr->object();
        const Vec3 s = o.lossyScale();
        const Vec2 size{sr->sprite->worldWidth() * s.x * ppu, sr->sprite->worldHeight() * s.y * ppu};
        renderer_->drawSprite(*sr->sprite, camera_.worldToScreen(o.position().xy()), size, o.rotation(), sr->color);
    }
    // User-interface elements in hierarchy order, over the world.
    for (GameObject* o : world_.ordered()) {
        if (o->space() != Space::Screen || !o->activeInHierarchy()) continue;
        const Vec3 p = o->position();
        const Vec3 s = o->lossyScale();
        const Vec2 size{o->rectSize().x * s.x, o->rectSize().y * s.y};
        std::uint64_t index = 0;
        for (const auto& c : o->components()) {
            ++index;
            if (auto* img = dynamic_cast<const Image*>(c.get())) {
                if (img->color.a == 0) continue;
                const Color tint = heldColour(*o, img->color);
                if (img->sprite)
                    renderer_->drawSprite(*img->sprite, p.xy(), size, o->rotation(), tint);
                else
                    renderer_->drawRect(p.xy(), size, tint);
            } else if (auto* txt = dynamic_cast<const Text*>(c.get())) {
                if (txt->text().empty() || txt->color().a == 0) continue;
                const int px = static_cast<int>(static_cast<float>(txt->fontSize()) * std::fabs(s.y) + 0.5f);
                // Object serials never repeat, so a cache entry cannot outlive its text.
                renderer_->drawText({(o->serial() << 8) | index, txt->version(), txt->text(), px, txt->color(), p.xy(),
                                     size, txt->align, txt->bold});
            }
        }
    }
    if (services_ && services_->overlayOpen()) services_->drawOverlay(*renderer_, screenWidth(), screenHeight());
    notice_.draw(*renderer_, screenWidth(), screenHeight());
    renderer_->endFrame();
}

}  // namespace tv
