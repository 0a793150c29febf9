#pragma once
#include <string>

#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Text;
}

namespace tolvane {

// On the main menu: says "Signing in…" while a tap on the leaderboard, the
// achievements or Daily waits for the sign-in it started, and that the day's challenge
// is on its way until the services answer it, so the tap is seen to have done
// something; empty otherwise.
class SignInNote : public tv::Behaviour {
public:
    static constexpr const char* kSigningIn = "Signing in\xE2\x80\xA6";
    static constexpr const char* kGettingDaily = "Getting today's challenge\xE2\x80\xA6";
    tv::Ref<tv::Text> text;

    void onUpdate() override;
};

}  // namespace tolvane
