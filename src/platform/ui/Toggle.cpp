/*
 * Stores the new state before telling listeners; an unchanged one tells nobody.
 */
#include "ui/Toggle.hpp"

namespace tv {

void Toggle::setIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    for (const auto& l : listeners_) l(on);
}

}  // namespace tv
