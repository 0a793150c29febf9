#pragma once
#include "platform/render/Image.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Sprite;
}

namespace tolvane {

// Shows the chosen backdrop on the image of "MiniBackG", in whichever scene it runs.
class BackgroundPasser : public tv::Behaviour {
public:
    void onUpdate() override;

    const tv::Sprite* gray = nullptr;
    const tv::Sprite* darkGray = nullptr;

private:
    tv::Ref<tv::Image> backGround;
};

}  // namespace tolvane
