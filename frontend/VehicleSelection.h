// VehicleSelection: the one-tap vehicle layout. Every vehicle has its own button, named with its
// two-digit index first ("00", "01Jeep"); a tap on an open vehicle selects it and goes straight
// on to the map screen behind the `loading` cover.
#pragma once

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

class VehicleSelection : public platform::Behaviour {
public:
    static constexpr const char* kNextScene = "MapSelection";

    platform::Ref<platform::Node> loading;
    // The vehicle roster (one child per vehicle), when the layout has one: an index past it is
    // refused rather than sent on to a race that cannot place it.
    platform::Ref<platform::Node> vehicles;

    // Bound to every vehicle button: selects the vehicle the tapped button names.
    void SelectVehile();
};

}  // namespace VelmorGameSet
