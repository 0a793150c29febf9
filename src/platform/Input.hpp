#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Math.hpp"

namespace tv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // screen pixels, origin bottom left, y up
    TouchPhase phase = TouchPhase::Began;
};

// Fingers on the screen. Backends and tests report raw finger events; at the start
// of each frame they become this frame's touches with their phases. A finger that
// goes down and up within one frame shows Began on that frame and Ended on the next,
// so no tap is lost.
class Input {
public:
    // A raw event as a backend or a test reports it, for whoever records the input.
    struct RawEvent {
        enum class Kind { Down, Move, Up, Cancel, Back };
        Kind kind;
        int id;
        Vec2 pos;
    };
    // Called with every raw event as it is reported; empty: nobody listens.
    void setObserver(std::function<void(const RawEvent&)> observer) { observer_ = std::move(observer); }

    void fingerDown(int id, Vec2 pos);
    void fingerMove(int id, Vec2 pos);
    void fingerUp(int id, Vec2 pos);
    void cancelAll();
    // The phone's back key (Escape on a desktop): closes a screen drawn over the game.
    void pressBack() {
        backQueued_ = true;
        if (observer_) observer_({RawEvent::Kind::Back, 0, {}});
    }
    bool backPressed() const { return back_; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
    const std::vector<Touch>& touches() const { return touches_; }

    // Engine side, once per frame before anything reads touches.
    void beginFrame();

private:
    enum class Kind { Down, Move, Up, Cancel };
    struct Event {
        Kind kind;
        int id;
        Vec2 pos;
    };
    std::vector<Event> queue_;
    std::vector<Event> carried_;  // ups deferred to the next frame
    std::vector<Touch> touches_;
    std::function<void(const RawEvent&)> observer_;
    bool backQueued_ = false;
    bool back_ = false;
};

}  // namespace tv
