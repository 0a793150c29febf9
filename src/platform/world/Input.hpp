#pragma once
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "world/Math.hpp"

namespace tv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // screen pixels, origin bottom left, y up
    TouchPhase phase = TouchPhase::Began;
};

// Keys as the game sees them, whatever keyboard or controller pressed them. A scene
// binds them to its buttons (`Button::key`) or to a tap (`KeyTap`); Back is the phone's
// back key; Other is any key or button that has no part of its own, which still skips
// the opening logo.
enum class Key : std::uint8_t {
    None,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Fire,
    Pause,
    Previous,
    Next,
    Back,
    Other
};

// The word a recording writes for each key, in Key order; None has none.
inline constexpr std::string_view kKeyNames[] = {"",     "1",     "2",        "3",    "4",    "5",    "6",
                                                 "fire", "pause", "previous", "next", "back", "other"};
inline std::string_view keyName(Key k) { return kKeyNames[static_cast<std::size_t>(k)]; }
inline std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 1; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

// Whether a point in screen pixels lies on a w x h game screen. A press outside it (on
// the bars a window or a page puts around the screen) is not reported at all.
inline bool insideScreen(Vec2 p, int w, int h) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(w) && p.y <= static_cast<float>(h);
}

// Fingers on the screen. Backends and tests report raw finger events; at the start
// of each frame they become this frame's touches with their phases. A finger that
// goes down and up within one frame shows Began on that frame and Ended on the next,
// so no tap is lost. Key presses are reported the same way and count for one frame.
class Input {
public:
    // A raw event as a backend or a test reports it, for whoever records the input.
    struct RawEvent {
        enum class Kind { Down, Move, Up, Cancel, Back, Key };
        Kind kind;
        int id;  // the finger, or for Key the key
        Vec2 pos;
    };
    // Called with every raw event as it is reported. Several may listen (a recording of the whole game and one of the
    // current run), each under a key of its own; an empty observer stops that key's listening.
    void setObserver(const void* key, std::function<void(const RawEvent&)> observer);

    void fingerDown(int id, Vec2 pos);
    void fingerMove(int id, Vec2 pos);
    void fingerUp(int id, Vec2 pos);
    void cancelAll();
    // The phone's back key (Escape on a desktop, B on a controller).
    void pressBack() { pressKey(Key::Back); }
    bool backPressed() const { return keyPressed(Key::Back); }
    void pressKey(Key k);
    bool keyPressed(Key k) const;
    // This frame's key presses in the order they came.
    const std::vector<Key>& keys() const { return keys_; }
    // True from a key press until a finger next goes down: the screens show key hints.
    bool keyboardInUse() const { return keyboardInUse_; }

    // Engine side: a finger that goes down now and up on the next frame, as a key's
    // tap. It is not reported to the observer; a replay's engine taps again.
    void tap(int id, Vec2 pos);

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
    const std::vector<Touch>& touches() const { return touches_; }

    // Engine side, once per frame before anything reads touches.
    void beginFrame();

private:
    enum class Kind { Down, Move, Up, Cancel, Key };
    struct Event {
        Kind kind;
        int id;
        Vec2 pos;
    };
    std::vector<Event> queue_;
    std::vector<Event> carried_;  // ups deferred to the next frame
    std::vector<Touch> touches_;
    std::vector<Key> keys_;
    void notify(const RawEvent& e) const {
        for (const auto& o : observers_) o.second(e);
    }
    std::vector<std::pair<const void*, std::function<void(const RawEvent&)>>> observers_;
    bool keyboardInUse_ = false;
};

}  // namespace tv
