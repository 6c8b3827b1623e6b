// Panels: the main menu's panels, by number. Nothing takes or returns it; content and tools name
// the panels by it.
#pragma once

namespace VelmorGameSet {

enum class Panels { MainMenu = 0, SelectVehicle = 1, SelectLevel = 2, Settings = 3 };

}  // namespace VelmorGameSet
