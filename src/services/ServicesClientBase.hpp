#pragma once
#include <string>

#include "platform/world/GameServicesClient.hpp"
#include "services/ServicesOverlay.hpp"

namespace tolvane {

// What the local and the HTTP game services do alike: start-up, who is signed in,
// and the overlay screens that show the leaderboard and the achievements.
class ServicesClientBase : public tv::GameServicesClient {
public:
    void initialize() override { initialized_ = true; }
    void activate() override { active_ = initialized_; }

    bool isSignedIn() const override { return signedIn_; }
    void signOut() override { signedIn_ = false; }

    bool overlayOpen() const override { return overlay_.open(); }
    void handleOverlayInput(tv::Input& input) override {
        overlay_.handleInput(input);
        // A tab switched: the same board, of the period now chosen.
        if (const std::optional<std::string> board = overlay_.takePeriodSwitch()) showLeaderboard(*board);
    }
    void closeOverlay() override { overlay_.close(); }
    std::optional<WatchRequest> takeWatchRequest() override { return overlay_.takeChosen(); }
    void drawOverlay(tv::Renderer& r, int screenW, int screenH) override { overlay_.draw(r, screenW, screenH); }
    // The screen as it shows, for tests.
    const ServicesOverlay& shownOverlay() const { return overlay_; }

protected:
    bool active() const { return active_; }
    // Once the sign-in's reply says so, not before.
    void markSignedIn() { signedIn_ = true; }
    // Empty while no one is signed in.
    std::string whileSignedIn(const std::string& s) const { return signedIn_ ? s : std::string(); }
    ServicesOverlay& overlay() { return overlay_; }

private:
    bool initialized_ = false, active_ = false, signedIn_ = false;
    ServicesOverlay overlay_;
};

}  // namespace tolvane
