#include <cstdlib>

namespace {

// The tests never reach a real display or sound card, however they are started (from
// ctest, or the test program run by hand): SDL's dummy drivers unless the environment
// names others. Set before any test runs, as SDL reads them when it starts.
const bool kDummyDrivers = [] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
