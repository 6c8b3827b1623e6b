/*
 * Binds content names to C++ types, along with the operations and fields that content may refer to
 * by name.
 */
#include "state/StateTypes.h"

#include "platform/core/registry.h"
#include "state/PreLoadData.h"
#include "state/RamDetector.h"
#include "state/Splash.h"
#include "state/SplashB.h"

namespace VelmorGameSet {

void RegisterStartupTypes(platform::Registry& reg) {
    // Two classes are called Splash; the leading :: picks the global one, and the VelmorPkg prefix
    // separates their content names.
    reg.Type<::Splash>("Splash").Op("PerformanceSetup", &::Splash::PerformanceSetup);
    reg.Type<VelmorPkg::Splash>("VelmorPkg.Splash").Op("MoveToMenu", &VelmorPkg::Splash::MoveToMenu);
    reg.Type<VelmorPkg::RamDetector>("VelmorPkg.RamDetector")
        .Field("pkgManager", &VelmorPkg::RamDetector::pkgManager)
        .Field("adsLoadCanvas", &VelmorPkg::RamDetector::adsLoadCanvas);
    reg.Type<::PreLoadData>("PreLoadData");
}

}  // namespace VelmorGameSet
