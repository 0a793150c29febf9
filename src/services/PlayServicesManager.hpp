#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world/Component.hpp"
#include "platform/world/GameServicesClient.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Text;
}

namespace tolvane {

class StartGame;
class ColorCollapse;

// The game's link to the game services: sign-in, leaderboard, achievements and the
// cloud save of the best result. It lives on the main menu's "PlayServicesManager",
// which the menu keeps alive into the other scenes.
class PlayServicesManager : public tv::Behaviour {
public:
    // The manager that started last; empty once its object is gone.
    // One per thread: the services server plays many games at once, one per thread.
    static thread_local tv::Ref<PlayServicesManager> Instance;

    ~PlayServicesManager() override;
    void onStart() override;
    void onUpdate() override;

    bool IsAuthenticated() const;
    void SignIn();
    void LogToGoogle();
    void ShowLeaderBoard();
    void ShowAchivements();
    // A leaderboard or achievements tap while signed out signs in and opens that
    // screen once signed in; until the sign-in is answered the menu says so.
    bool signingInToShow() const { return after_ != After::Nothing; }
    // Reported once the device holds the best: at once when the settings have nothing
    // left to write, else right after the frame's write that keeps it (or as the game
    // ends), so that a kill never leaves the board above the device.
    void UpdateLeaderBoard(int score);
    // As the game ends: a held report goes out, and the cloud is read and written back
    // as at a start, so a best reached just before the end reaches it now. The replies
    // come from the client's pumps.
    void beforeExit();
    static void UnlockAchivement(std::string_view id);

    // The day's challenge: asked of the services, then ready is called once it is
    // known (the menu flies out to the run). Until another start, every run of this
    // manager is the challenge's.
    void StartDaily(std::function<void()> ready);
    void EndDaily() { daily_.reset(); }
    // From a start of the day's challenge until the services answer it: waiting for
    // its sign-in, or for the challenge itself. The menu says so.
    bool dailyOnItsWay() const { return dailyAsked_; }
    bool dailyWaitsForSignIn() const { return static_cast<bool>(dailyAfterSignIn_); }
    const std::optional<tv::GameServicesClient::DailyChallenge>& daily() const { return daily_; }
    // Seconds until the next day's challenge, counted from the services' answer.
    std::int64_t dailySecondsLeft() const;
    // Every daily attempt goes to the day's board; answered with the player's standing.
    void ReportDaily(int score, tv::GameServicesClient::StandingReply reply);
    // The day's board, where a row's run can be watched.
    void ShowDailyBoard();

    // The cloud save "Best".
    void OpenSave(bool save);
    void Load() { OpenSave(false); }
    void Save() { OpenSave(true); }
    void SaveGameOpened(tv::GameServicesClient::Status status, const tv::GameServicesClient::SaveHandle& save);
    void SavedRead(tv::GameServicesClient::Status status, const std::vector<std::uint8_t>& bytes);
    void SaveUpdate(tv::GameServicesClient::Status, const tv::GameServicesClient::SaveHandle&) {}

    static constexpr std::string_view kReadError = "There was an error restoring data";

    std::string restoredData;
    tv::Ref<tv::Text> debugger;  // the scene may show one; nothing writes to it

private:
    enum class After { Nothing, Leaderboard, Achievements };
    After after_ = After::Nothing;
    std::function<void()> dailyAfterSignIn_;  // the Daily button's, once signed in
    void signInToShow(After what);
    tv::GameServicesClient* client() const;
    // A reply handler that does nothing once this manager is gone, and nothing on a
    // second delivery of the same reply.
    template <class F>
    auto guarded(F f);
    // The cloud merge's rule: the device's best is this player's when no player is
    // stored yet or the stored one is the signed-in player.
    bool deviceBestIsPlayers() const;
    // Sends the device's best when the board holds less for this player.
    void reportDeviceBest();
    // An unreadable record of this player's is written over with the device's best.
    void repairRecord(bool samePlayer);
    void signInGate();
    void scoreRules();
    void tutorialRule();

    // The manager behind Instance, known without going through its world, which may
    // be gone already when a manager of another engine starts (tests run several).
    static thread_local PlayServicesManager* live_;

    std::optional<tv::GameServicesClient::DailyChallenge> daily_;
    std::chrono::steady_clock::time_point dailyAnswered_{};
    bool dailyAsked_ = false;

    tv::Ref<StartGame> st;
    tv::Ref<ColorCollapse> cL;
    bool isSaving = false;
    // A best for the board waiting for the settings to keep it (0: none), and the
    // store's writes when it was held.
    int heldReport_ = 0;
    std::uint64_t heldAt_ = 0;
    void sendHeldReport(bool now);
};

}  // namespace tolvane
