// MyGlobalValues: the values scenes hand to each other while the application runs (the menus'
// choices, the race's outcome). Static fields, read and written directly; nothing persists.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "state/player_info.h"

namespace platform {
class Registry;
}

namespace VelmorGameSet {

class MyGlobalValues : public platform::Behaviour {
public:
    static bool isGameplayScene;
    static bool isFromLvlSelection;
    static std::string currentSceneName;
    static bool isFromGarage;
    static int direction;
    static bool isRacingMode;
    static int selectedVehicle;
    static int totalLaps;
    static int totalAICars;
    static int aiCmplx;
    static int selectedMap;
    static int selectedMode;
    static int positionStatus;
    static bool isNos;
    static bool isTimeup;
    static bool isRaceFinish;
    static bool isAdsBlock;
    static std::string rewardType;
    static PlayerCarInfo playerInfo;
    static std::vector<AICarInfo> aiPlayerInfo;
    static std::string Rateus;
    static std::string Moregames;
    static std::string PPolicy;
    static bool isLowRam;
    static std::string moregamesLink;
    static std::string ppLink;
    static int shouldUnlockCars;
    static int shouldUnlockLvls;

    // Back to the initial values, in declaration order (the start of every run; tests).
    // The links come from the product settings and the application identifier.
    static void ResetToInitialValues();
};

// Registers the global values by name ("selectedMap" or "MyGlobalValues.selectedMap") so content,
// tests and the scenario runner reach them.
void RegisterGlobalValues(platform::Registry& reg);

}  // namespace VelmorGameSet
