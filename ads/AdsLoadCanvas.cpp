/*
 * Keeps a single overlay node alive across scene loads and switches its Canvas on or off on
 * request. On a low-memory device Instance is not set by this code and the node is not kept.
 */
#include "ads/AdsLoadCanvas.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "state/MyGlobalValues.h"

namespace VelmorPkg {

platform::Ref<AdsLoadCanvas> AdsLoadCanvas::Instance;

void AdsLoadCanvas::OnCreate() {
    if (VelmorGameSet::MyGlobalValues::isLowRam) return;
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void AdsLoadCanvas::OnStart() {
    TakeCanvas();
}

// Looks the Canvas up on first need and remembers it, so ShowCanvas also works before OnStart.
// While none is found, each call searches and warns again.
platform::Canvas* AdsLoadCanvas::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("AdsLoadCanvas: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void AdsLoadCanvas::ShowCanvas(bool status) {
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(status);
}

}  // namespace VelmorPkg
