/*
 * Turns a tap on a vehicle button into a selection and a scene change, refusing the tap with a log
 * line when the name, the roster range or the lock state does not allow it.
 */
#include "frontend/VehicleSelection.h"

#include <string>

#include "frontend/VehicleSelectionManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

void VehicleSelection::SelectVehile() {
    platform::Node* button = platform::EventSystem::currentSelected();
    if (!button) {
        platform::LogWarning("VehicleSelection: no button was tapped");
        return;
    }
    const std::optional<int> index = TwoDigitIndex(button->name());
    if (!index) {
        platform::LogWarning("VehicleSelection: button '" + button->name() +
                             "' does not start with a two-digit vehicle index");
        return;
    }
    // Without a roster there is no upper bound to check, and the lock test below decides alone.
    if (const platform::Node* list = vehicles.get(); list && *index >= list->childCount()) {
        platform::LogWarning("VehicleSelection: button '" + button->name() + "' names vehicle " +
                             std::to_string(*index) + " of " + std::to_string(list->childCount()));
        return;
    }
    if (!VehicleSelectionManager::IsUnlocked(*index)) {
        platform::Log("VehicleSelection: vehicle " + std::to_string(*index) + " is locked");
        return;
    }
    // Stored before the load is requested, so the choice is in place whenever the next scene
    // starts reading it.
    MyGlobalValues::selectedVehicle = *index;
    if (platform::Node* cover = loading.get()) cover->SetActive(true);
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(kNextScene);
}

}  // namespace VelmorGameSet
