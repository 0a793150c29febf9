#pragma once
#include <string>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Text;
}

namespace tolvane {

// On the main menu: says "Signing in…" while a tap on the leaderboard or the
// achievements waits for the sign-in it started, so the tap is seen to have done
// something; empty otherwise.
class SignInNote : public tv::Behaviour {
public:
    static constexpr const char* kSigningIn = "Signing in\xE2\x80\xA6";
    tv::Ref<tv::Text> text;

    void onUpdate() override;
};

}  // namespace tolvane
