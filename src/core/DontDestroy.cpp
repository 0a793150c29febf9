/*
 * Marks its object persistent when it starts; an object without an audio source is still kept.
 */
#include "core/DontDestroy.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

void DontDestroy::onStart() {
    engine().world().markPersistent(object().ref());
    if (auto* source = object().get<tv::AudioSource>()) source->ignoreListenerPause = true;
}

}  // namespace tolvane
