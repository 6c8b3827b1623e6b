// VelmorPkg.RamDetector: decides once, when the start scene is created, whether the device is
// low on memory. Such a device runs without adverts: the advert manager and the advert loading
// canvas it is given stay switched off for the whole run.
#pragma once

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace VelmorPkg {

class RamDetector : public platform::Behaviour {
public:
    // Devices with at most this much memory (MB) count as low on memory.
    static constexpr int kLowRamMaxMemoryMb = 2048;

    platform::Ref<platform::Node> pkgManager;
    platform::Ref<platform::Node> adsLoadCanvas;

    void OnCreate() override;
};

}  // namespace VelmorPkg
