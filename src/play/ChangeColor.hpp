#pragma once
#include "core/ColourMenu.hpp"

namespace tolvane {

// The scored run's colour menu: the shared six buttons, with no lock of its own.
class ChangeColor : public ColourMenu {};

}  // namespace tolvane
