/*
 * Marks its object persistent at start and exempts an audio source found there from listener
 * pause.
 */
#include "core/DontDestroy.hpp"

#include "platform/AudioSource.hpp"
#include "platform/Engine.hpp"

namespace tolvane {

void DontDestroy::onStart() {
    engine().world().markPersistent(object().ref());
    if (auto* source = object().get<tv::AudioSource>()) source->ignoreListenerPause = true;
}

}  // namespace tolvane
