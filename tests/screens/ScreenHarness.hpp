#pragma once
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"

namespace screens_test {

// The game-services manager's Instance is static and outlives a test's engine; each
// screen test starts and ends with it cleared, so no test reaches a dead world.
struct ScreenHarness : testing_support::Harness {
    ScreenHarness() { tolvane::PlayServicesManager::Instance = {}; }
    ScreenHarness(int w, int h) : Harness(w, h) { tolvane::PlayServicesManager::Instance = {}; }
    ~ScreenHarness() { tolvane::PlayServicesManager::Instance = {}; }
};

}  // namespace screens_test
