#include "services/PlayServicesManager.hpp"

namespace tolvane {

tv::Ref<PlayServicesManager> PlayServicesManager::Instance;

void PlayServicesManager::start() { Instance = object().getRef<PlayServicesManager>(); }
void PlayServicesManager::update() {}
bool PlayServicesManager::IsAuthenticated() const { return false; }
void PlayServicesManager::SignIn() {}
void PlayServicesManager::LogToGoogle() {}
void PlayServicesManager::ShowLeaderBoard() {}
void PlayServicesManager::ShowAchivements() {}
void PlayServicesManager::UpdateLeaderBoard(int) {}

}  // namespace tolvane
