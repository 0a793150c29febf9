#pragma once
#include <cstdint>
#include <string>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Text;
}

namespace tolvane {

// Shows the stored best score, small, in the run's heads-up display: the score to
// beat, kept apart from the perfect count beside the pause button. Once the run's
// score passes a best there is one, it follows the score, and a "NEW BEST" banner
// shows for a moment.
class BestScoreText : public tv::Behaviour {
public:
    tv::Ref<tv::Text> text;
    std::string label;         // put before the score
    tv::Ref<tv::Text> score;   // the run's shown score
    tv::Ref<tv::Text> banner;  // "NEW BEST", hidden until the moment comes
    int bannerFrames = 90;     // drawn frames it shows, the last third fading

    void onStart() override;
    void onUpdate() override;

private:
    int best_ = 0;
    std::uint32_t seenVersion_ = 0;
    bool passed_ = false;
    int left_ = 0;
};

}  // namespace tolvane
