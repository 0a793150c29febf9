#include "screens/SignInNote.hpp"

#include "core/Catalog.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

void SignInNote::onUpdate() {
    if (!text) return;
    // Whichever manager lives now: one kept from an earlier visit may answer.
    const auto m = engine().world().findComponent<PlayServicesManager>(names::PlayServicesManager);
    const bool signingIn = m && (m->signingInToShow() || m->dailyWaitsForSignIn());
    const std::string_view want = signingIn ? kSigningIn : m && m->dailyOnItsWay() ? kGettingDaily : "";
    if (text->text() != want) text->setText(std::string(want));
}

}  // namespace tolvane
