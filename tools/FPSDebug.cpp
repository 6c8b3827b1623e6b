/*
 * Keeps one overlay node alive across scene loads, with a static reference deciding which copy
 * stays.
 */
#include "tools/FPSDebug.h"

#include "platform/core/engine.h"

namespace VelmorGameSet {

bool FPSDebug::show_ = false;
platform::Ref<FPSDebug> FPSDebug::instanceRef;

void FPSDebug::OnCreate() {
    if (instanceRef && instanceRef.get() != this) {
        // The whole node goes, including any other components on the duplicate.
        platform::Engine::Destroy(node());
        return;
    }
    instanceRef = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

}  // namespace VelmorGameSet
