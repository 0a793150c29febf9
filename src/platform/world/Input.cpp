#include "world/Input.hpp"

#include <algorithm>

namespace tv {

void Input::setObserver(const void* key, std::function<void(const RawEvent&)> observer) {
    std::erase_if(observers_, [key](const auto& o) { return o.first == key; });
    if (observer) observers_.emplace_back(key, std::move(observer));
}

void Input::fingerDown(int id, Vec2 pos) {
    queue_.push_back({Kind::Down, id, pos});
    notify({RawEvent::Kind::Down, id, pos});
}
void Input::fingerMove(int id, Vec2 pos) {
    queue_.push_back({Kind::Move, id, pos});
    notify({RawEvent::Kind::Move, id, pos});
}
void Input::fingerUp(int id, Vec2 pos) {
    queue_.push_back({Kind::Up, id, pos});
    notify({RawEvent::Kind::Up, id, pos});
}
void Input::cancelAll() {
    queue_.push_back({Kind::Cancel, 0, {}});
    notify({RawEvent::Kind::Cancel, 0, {}});
}

void Input::pressKey(Key k) {
    if (k == Key::None) return;
    queue_.push_back({Kind::Key, static_cast<int>(k), {}});
    // Back keeps the line it always had in recordings.
    notify({k == Key::Back ? RawEvent::Kind::Back : RawEvent::Kind::Key, static_cast<int>(k), {}});
}

bool Input::keyPressed(Key k) const { return std::find(keys_.begin(), keys_.end(), k) != keys_.end(); }

void Input::tap(int id, Vec2 pos) {
    for (const Touch& t : touches_)
        if (t.fingerId == id) return;  // one tap of a finger at a time
    touches_.push_back({id, pos, TouchPhase::Began});
    carried_.push_back({Kind::Up, id, pos});
}

void Input::beginFrame() {
    keys_.clear();
    // Touches that ended or were cancelled last frame are gone; the rest start as
    // stationary until an event says otherwise.
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(),
                       [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
        touches_.end());
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;

    auto findTouch = [this](int id) -> Touch* {
        for (Touch& t : touches_)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    // Ups held back from last frame come first, then this frame's events in order.
    std::vector<Event>& events = carried_;
    events.insert(events.end(), queue_.begin(), queue_.end());
    queue_.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event e = events[i];
        Touch* t = findTouch(e.id);
        switch (e.kind) {
            case Kind::Key:
                keys_.push_back(static_cast<Key>(e.id));
                if (static_cast<Key>(e.id) != Key::Back) keyboardInUse_ = true;
                break;
            case Kind::Down:
                keyboardInUse_ = false;
                if (t) {
                    t->position = e.pos;
                } else {
                    touches_.push_back({e.id, e.pos, TouchPhase::Began});
                }
                break;
            case Kind::Move:
                if (t && t->position != e.pos) {
                    t->position = e.pos;
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case Kind::Up:
                if (!t) break;
                if (t->phase == TouchPhase::Began) {
                    // Down and up in one frame: the finger is seen down now, up next frame.
                    events[kept++] = e;
                } else {
                    t->position = e.pos;
                    t->phase = TouchPhase::Ended;
                }
                break;
            case Kind::Cancel:
                for (Touch& c : touches_) c.phase = TouchPhase::Canceled;
                kept = 0;
                break;
        }
    }
    events.resize(kept);
}

}  // namespace tv
