/*
 * Compares the device's memory with the limit, stores the answer in a global flag and switches
 * both advert objects to match, logging a warning for an empty reference.
 */
#include "state/RamDetector.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "state/MyGlobalValues.h"

namespace VelmorPkg {

void RamDetector::OnCreate() {
    using VelmorGameSet::MyGlobalValues;
    // The limit itself counts as low: 2048 gives true, 2049 false.
    MyGlobalValues::isLowRam = platform::Application::systemMemorySize() <= kLowRamMaxMemoryMb;
    const bool adsOn = !MyGlobalValues::isLowRam;
    if (platform::Node* n = pkgManager.get())
        n->SetActive(adsOn);
    else
        platform::LogWarning("RamDetector: no advert manager object (pkgManager)");
    if (platform::Node* n = adsLoadCanvas.get())
        n->SetActive(adsOn);
    else
        platform::LogWarning("RamDetector: no advert loading canvas object (adsLoadCanvas)");
}

}  // namespace VelmorPkg
