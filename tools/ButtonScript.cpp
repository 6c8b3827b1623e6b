/*
 * Requests the asynchronous load of a numbered test scene, or does nothing without a current
 * engine.
 */
#include "tools/ButtonScript.h"

#include "platform/core/engine.h"

namespace VelmorGameSet {

void ButtonScript::Load(int stage) {
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(StageScene(stage));
}

}  // namespace VelmorGameSet
