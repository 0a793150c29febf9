#pragma once
#include <string>
#include <string_view>

#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace testing_support {

// Runs the real game headless, frame by frame, with an in-memory store. Touches are
// given in screen pixels (origin bottom left), as a finger would.
class Harness {
public:
    explicit Harness(int w = 1080, int h = 1920, std::uint64_t seed = 7);

    tv::Engine engine;

    // Loads a scene at once (its objects are created and started).
    void load(std::string_view scene);
    // Runs n frames of the given duration.
    void frames(int n = 1, double seconds = 1.0 / 50.0);
    // Runs frames until pred() holds or the limit runs out; true if it held.
    template <class Pred>
    bool until(Pred pred, int limit = 5000, double seconds = 1.0 / 50.0) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            frames(1, seconds);
        }
        return pred();
    }

    // A finger down on one frame and up on the next.
    void tap(float x, float y, double seconds = 1.0 / 50.0);
    // A key pressed before one frame, as a backend reports it.
    void key(tv::Key k, double seconds = 1.0 / 50.0);
    // A click on the control drawn on the named object (pressed at its centre).
    void click(std::string_view objectName, double seconds = 1.0 / 50.0);

    tv::GameObject* find(std::string_view name) { return engine.world().find(name).get(); }
    template <class T>
    T* get(std::string_view name) {
        tv::GameObject* o = find(name);
        return o ? o->get<T>() : nullptr;
    }
    const std::string& scene() const { return engine.activeScene(); }
};

}  // namespace testing_support
