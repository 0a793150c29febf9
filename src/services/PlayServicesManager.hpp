#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Handle.hpp"

namespace tolvane {

// The game's link to the game services: sign-in, leaderboard, achievements and the
// cloud save of the best result.
class PlayServicesManager : public tv::Behaviour {
public:
    // The manager that started last; empty once its object is gone.
    static tv::Ref<PlayServicesManager> Instance;

    void start() override;
    void update() override;

    bool IsAuthenticated() const;
    void SignIn();
    void LogToGoogle();
    void ShowLeaderBoard();
    void ShowAchivements();
    void UpdateLeaderBoard(int score);

    std::string restoredData;
};

}  // namespace tolvane
