#pragma once
#include "world/Component.hpp"
#include "world/Input.hpp"

namespace tv {

// A key that taps this object's middle, as a finger would: down on the frame of the
// press, up on the next. Serves a play area that reads touches, not clicks.
class KeyTap : public Component {
public:
    explicit KeyTap(Key k = Key::Fire) : key(k) {}
    Key key;
    // The finger a key's tap uses, apart from the mouse's and the touch screen's.
    static constexpr int kFinger = 90;
};

}  // namespace tv
