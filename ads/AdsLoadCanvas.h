// AdsLoadCanvas: the overlay shown while a timed advert is about to appear. Kept across scenes,
// one per run; nothing at all on a low-memory device.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace VelmorPkg {

class AdsLoadCanvas : public platform::Behaviour {
public:
    static platform::Ref<AdsLoadCanvas> Instance;

    void ShowCanvas(bool status);

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Canvas* TakeCanvas();
    platform::Ref<platform::Canvas> _canvas;
};

}  // namespace VelmorPkg
