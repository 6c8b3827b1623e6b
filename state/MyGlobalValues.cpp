/*
 * Holds the values that scenes pass on through static fields, gives them their starting values and
 * registers them by name. A static object in this file calls ResetToInitialValues during start-up,
 * and later calls put the fields back. The links are copied from ProductSettings at each reset, so
 * settings loaded afterwards reach them only through another reset. A new field needs its
 * definition, a line in the reset and, if it is to be reached by name, a line in
 * RegisterGlobalValues.
 */
#include "state/MyGlobalValues.h"

#include "platform/core/application.h"
#include "platform/core/registry.h"
#include "state/ProductSettings.h"

namespace VelmorGameSet {

// These definitions have to stay above g_initialValues: statics in one file are initialised in
// order, and the reset writes to the strings and the vector.
bool MyGlobalValues::isGameplayScene;
bool MyGlobalValues::isFromLvlSelection;
std::string MyGlobalValues::currentSceneName;
bool MyGlobalValues::isFromGarage;
int MyGlobalValues::direction;
bool MyGlobalValues::isRacingMode;
int MyGlobalValues::selectedVehicle;
int MyGlobalValues::totalLaps;
int MyGlobalValues::totalAICars;
int MyGlobalValues::aiCmplx;
int MyGlobalValues::selectedMap;
int MyGlobalValues::selectedMode;
// The results screens read this as the finishing place, counted from 1; on time-up
// MyGameoverManager reads it as the number of opponents that finished.
int MyGlobalValues::positionStatus;
bool MyGlobalValues::isNos;
bool MyGlobalValues::isTimeup;
bool MyGlobalValues::isRaceFinish;
bool MyGlobalValues::isAdsBlock;
std::string MyGlobalValues::rewardType;
PlayerCarInfo MyGlobalValues::playerInfo;
std::vector<AICarInfo> MyGlobalValues::aiPlayerInfo;
std::string MyGlobalValues::Rateus;
std::string MyGlobalValues::Moregames;
std::string MyGlobalValues::PPolicy;
bool MyGlobalValues::isLowRam;
std::string MyGlobalValues::moregamesLink;
std::string MyGlobalValues::ppLink;
int MyGlobalValues::shouldUnlockCars;
int MyGlobalValues::shouldUnlockLvls;

namespace {
// The initial values are set once, before the first access.
struct InitialValues {
    InitialValues() { MyGlobalValues::ResetToInitialValues(); }
} g_initialValues;
}  // namespace

void MyGlobalValues::ResetToInitialValues() {
    const ProductSettings& product = ProductSettings::Current();
    isGameplayScene = false;
    isFromLvlSelection = false;
    currentSceneName.clear();
    isFromGarage = false;
    direction = 0;
    isRacingMode = true;
    selectedVehicle = 0;
    totalLaps = 1;
    // Five opponents and the player make six rows on the ranking of MyGameoverManager.
    totalAICars = 5;
    aiCmplx = 1;
    selectedMap = 0;
    selectedMode = 0;
    positionStatus = 0;
    isNos = false;
    isTimeup = false;
    isRaceFinish = false;
    isAdsBlock = false;
    rewardType.clear();
    playerInfo = PlayerCarInfo{};
    // Records left from an earlier race would otherwise fill rows of the next ranking.
    aiPlayerInfo.clear();
    Rateus = StoreLink(platform::Application::identifier());
    Moregames = product.developerPage;
    PPolicy = product.privacyPolicy;
    isLowRam = false;
    // The same page as Moregames, with language and country added to its query.
    moregamesLink = WithLanguageAndCountry(product.developerPage);
    ppLink = product.privacyPolicy;
    shouldUnlockCars = 0;
    shouldUnlockLvls = 0;
}

void RegisterGlobalValues(platform::Registry& reg) {
    using G = MyGlobalValues;
    const std::string p = "MyGlobalValues.";
    // The registry is given addresses of static fields, which stay valid for the whole run.
    reg.AddGlobal(p + "isGameplayScene", &G::isGameplayScene);
    reg.AddGlobal(p + "isFromLvlSelection", &G::isFromLvlSelection);
    reg.AddGlobal(p + "currentSceneName", &G::currentSceneName);
    reg.AddGlobal(p + "isFromGarage", &G::isFromGarage);
    reg.AddGlobal(p + "direction", &G::direction);
    reg.AddGlobal(p + "isRacingMode", &G::isRacingMode);
    reg.AddGlobal(p + "selectedVehicle", &G::selectedVehicle);
    reg.AddGlobal(p + "totalLaps", &G::totalLaps);
    reg.AddGlobal(p + "totalAICars", &G::totalAICars);
    reg.AddGlobal(p + "aiCmplx", &G::aiCmplx);
    reg.AddGlobal(p + "selectedMap", &G::selectedMap);
    reg.AddGlobal(p + "selectedMode", &G::selectedMode);
    reg.AddGlobal(p + "positionStatus", &G::positionStatus);
    reg.AddGlobal(p + "isNos", &G::isNos);
    reg.AddGlobal(p + "isTimeup", &G::isTimeup);
    reg.AddGlobal(p + "isRaceFinish", &G::isRaceFinish);
    reg.AddGlobal(p + "isAdsBlock", &G::isAdsBlock);
    reg.AddGlobal(p + "rewardType", &G::rewardType);
    // playerInfo is registered member by member. aiPlayerInfo has no entry here; its elements have
    // no lasting address, as a vector moves them when it grows.
    reg.AddGlobal(p + "playerInfo.playerName", &G::playerInfo.playerName);
    reg.AddGlobal(p + "playerInfo.playerCarName", &G::playerInfo.playerCarName);
    reg.AddGlobal(p + "playerInfo.playerTime", &G::playerInfo.playerTime);
    reg.AddGlobal(p + "Rateus", &G::Rateus);
    reg.AddGlobal(p + "Moregames", &G::Moregames);
    reg.AddGlobal(p + "PPolicy", &G::PPolicy);
    reg.AddGlobal(p + "isLowRam", &G::isLowRam);
    reg.AddGlobal(p + "moregamesLink", &G::moregamesLink);
    reg.AddGlobal(p + "ppLink", &G::ppLink);
    reg.AddGlobal(p + "shouldUnlockCars", &G::shouldUnlockCars);
    reg.AddGlobal(p + "shouldUnlockLvls", &G::shouldUnlockLvls);
    reg.Type<MyGlobalValues>("VelmorGameSet.MyGlobalValues");
}

}  // namespace VelmorGameSet
