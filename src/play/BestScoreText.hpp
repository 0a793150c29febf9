#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Handle.hpp"

namespace tv {
class Text;
}

namespace tolvane {

// Shows the stored best score, small, in the run's heads-up display: the score to
// beat, kept apart from the perfect count beside the pause button.
class BestScoreText : public tv::Behaviour {
public:
    tv::Ref<tv::Text> text;
    std::string label;  // put before the score

    void onStart() override;
};

}  // namespace tolvane
