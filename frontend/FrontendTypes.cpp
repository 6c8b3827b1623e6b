/*
 * Binds the menu behaviours to the text names that content uses for them, their fields and their
 * operations. No menu logic runs here: a single function goes down a list in which an entry names
 * a type and then chains pairs of a string and a member pointer. GarageManager, CameraRotate and
 * UnlockOffersManager also have a static instance, which is left out of the list and is reached
 * from C++ instead. Several classes share member names, so a name has a meaning only together with
 * its type.
 */
#include "frontend/FrontendTypes.h"

#include "frontend/CameraRotate.h"
#include "frontend/CutSceneManager.h"
#include "frontend/DirectionArrows.h"
#include "frontend/EnvManager.h"
#include "frontend/ExitManager.h"
#include "frontend/GarageAnimator.h"
#include "frontend/GarageManager.h"
#include "frontend/LevelManager.h"
#include "frontend/Loading.h"
#include "frontend/MapSelection.h"
#include "frontend/MenuManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MySettingsManager.h"
#include "frontend/MyShopManager.h"
#include "frontend/SettingManager.h"
#include "frontend/ShopManager.h"
#include "frontend/VehicleStatsPanel.h"
#include "frontend/UnlockOffersManager.h"
#include "frontend/UnlockLvlAtFront.h"
#include "frontend/VehicleSelection.h"
#include "frontend/VehicleSelectionManager.h"
#include "platform/core/registry.h"

namespace VelmorGameSet {

// The strings are the contract with the content. Renaming a C++ member without touching its
// pointer here fails to compile, but a changed string compiles and no longer matches content that
// uses the old one. A new behaviour needs its header included above, because taking a member's
// address requires the complete class. The pointers are formed outside the classes, so a private
// member such as GarageAnimator::HideAll can't be listed.
void RegisterFrontendTypes(platform::Registry& reg) {
    // The landscape scenes' managers: no fields; each works on the children of its own node.
    reg.Type<EnvManager>("VelmorGameSet.EnvManager");
    // The class overrides no lifecycle method, so it picks no cut scene until this operation is
    // called. With 3 children and selectedMap 4 the call turns on child 1; with selectedMap -1 it
    // turns on child 2.
    reg.Type<CutSceneManager>("VelmorGameSet.CutSceneManager")
        .Op("SelectedLvlCutScene", &CutSceneManager::SelectedLvlCutScene);

    // ShowRewarded and GiveReward are operation names of MyShopManager too. Each entry has to
    // point at its own class's method, so when a line is copied between entries, the class in the
    // pointer must change with it.
    reg.Type<MyHeaderManager>("VelmorGameSet.MyHeaderManager")
        .Field("exitBtnObj", &MyHeaderManager::exitBtnObj)
        .Field("backBtnObj", &MyHeaderManager::backBtnObj)
        .Field("nameTextField", &MyHeaderManager::nameTextField)
        .Field("nameText", &MyHeaderManager::nameText)
        .Field("shopBtn", &MyHeaderManager::shopBtn)
        .Field("totalCoinsText", &MyHeaderManager::totalCoinsText)
        .Field("totalDiamondsText", &MyHeaderManager::totalDiamondsText)
        .Op("PutData", &MyHeaderManager::PutData)
        .Op("HandleHeaderCanvas", &MyHeaderManager::HandleHeaderCanvas)
        .Op("ShowSettingsPanel", &MyHeaderManager::ShowSettingsPanel)
        .Op("ShowShopPanel", &MyHeaderManager::ShowShopPanel)
        .Op("ShowExitBtn", &MyHeaderManager::ShowExitBtn)
        .Op("ShowBackBtn", &MyHeaderManager::ShowBackBtn)
        .Op("EnableShopBtn", &MyHeaderManager::EnableShopBtn)
        .Op("ExitGame", &MyHeaderManager::ExitGame)
        .Op("SetName", &MyHeaderManager::SetName)
        .Op("ShowRewarded", &MyHeaderManager::ShowRewarded)
        .Op("MoveToLastScene", &MyHeaderManager::MoveToLastScene)
        .Op("GiveReward", &MyHeaderManager::GiveReward);

    // A different type from ShopManager further down, although both have a RemoveAds operation.
    // GarageManager listens to the unlock event of ShopManager, not of this class, so the full
    // type name matters when content is wired to one of them.
    reg.Type<MyShopManager>("VelmorGameSet.MyShopManager")
        .Field("allCarsText", &MyShopManager::allCarsText)
        .Field("allLvlsText", &MyShopManager::allLvlsText)
        .Op("HandleShopCanvas", &MyShopManager::HandleShopCanvas)
        .Op("ShowRewarded", &MyShopManager::ShowRewarded)
        .Op("AddCoins", &MyShopManager::AddCoins)
        .Op("AllCars", &MyShopManager::AllCars)
        .Op("AllLvls", &MyShopManager::AllLvls)
        .Op("RemoveAds", &MyShopManager::RemoveAds)
        .Op("AllGame", &MyShopManager::AllGame)
        .Op("GiveReward", &MyShopManager::GiveReward);

    // The registered name differs from the next entry's by its prefix alone. The two are separate
    // classes: loadingBar and loadingPerctText belong to this one, loadingPanel to the other.
    reg.Type<MyLoading>("VelmorGameSet.MyLoading")
        .Field("loadingBar", &MyLoading::loadingBar)
        .Field("loadingPerctText", &MyLoading::loadingPerctText)
        .Op("ShowLoading", &MyLoading::ShowLoading)
        .Op("HideCanvas", &MyLoading::HideCanvas);

    // SwitchScene is also an operation of MenuManager, GarageManager and LevelManager. The type
    // that content names decides which method runs, and the garage's version stores the chosen car
    // before it changes scene.
    reg.Type<Loading>("VelmorGameSet.Loading")
        .Field("loadingPanel", &Loading::loadingPanel)
        .Op("SwitchScene", &Loading::SwitchScene);

    // Graphics, controls and cameras follow one pattern: a text, a left and a right button, a Str
    // and an Id field, plus a Settings and a VisualSettings operation. A further setting of this
    // kind would take five field lines and two operation lines. Sound and music have one field and
    // one operation each.
    reg.Type<MySettingsManager>("VelmorGameSet.MySettingsManager")
        .Field("titleText", &MySettingsManager::titleText)
        .Field("sound", &MySettingsManager::sound)
        .Field("music", &MySettingsManager::music)
        .Field("graphicsSettingsText", &MySettingsManager::graphicsSettingsText)
        .Field("leftGraphicsBtn", &MySettingsManager::leftGraphicsBtn)
        .Field("rightGraphicsBtn", &MySettingsManager::rightGraphicsBtn)
        .Field("graphicsStr", &MySettingsManager::graphicsStr)
        .Field("graphicsId", &MySettingsManager::graphicsId)
        .Field("ctrlsSettingsText", &MySettingsManager::ctrlsSettingsText)
        .Field("leftCtrlsBtn", &MySettingsManager::leftCtrlsBtn)
        .Field("rightCtrlsBtn", &MySettingsManager::rightCtrlsBtn)
        .Field("ctrlsStr", &MySettingsManager::ctrlsStr)
        .Field("ctrlsId", &MySettingsManager::ctrlsId)
        .Field("camsSettingsText", &MySettingsManager::camsSettingsText)
        .Field("leftCamsBtn", &MySettingsManager::leftCamsBtn)
        .Field("rightCamsBtn", &MySettingsManager::rightCamsBtn)
        .Field("camsStr", &MySettingsManager::camsStr)
        .Field("camsId", &MySettingsManager::camsId)
        .Field("doneBtnObj", &MySettingsManager::doneBtnObj)
        .Field("pauseBtnsObj", &MySettingsManager::pauseBtnsObj)
        .Op("HandleSettingsCanvas", &MySettingsManager::HandleSettingsCanvas)
        .Op("PutData", &MySettingsManager::PutData)
        .Op("SoundSettings", &MySettingsManager::SoundSettings)
        .Op("MusicSettings", &MySettingsManager::MusicSettings)
        .Op("GraphicsSettings", &MySettingsManager::GraphicsSettings)
        .Op("CtrlsSettings", &MySettingsManager::CtrlsSettings)
        .Op("CamsSettings", &MySettingsManager::CamsSettings)
        .Op("GraphicsVisualSettings", &MySettingsManager::GraphicsVisualSettings)
        .Op("CtrlsVisualSettings", &MySettingsManager::CtrlsVisualSettings)
        .Op("CamsVisualSettings", &MySettingsManager::CamsVisualSettings)
        .Op("UpdateTitle", &MySettingsManager::UpdateTitle)
        .Op("Resume", &MySettingsManager::Resume)
        .Op("Restart", &MySettingsManager::Restart)
        .Op("Home", &MySettingsManager::Home);

    // The string vechiclePriceBtnObj repeats the member's own spelling, while vehiclePriceText
    // next to it is spelled differently. Content has to use each exactly as it stands, so a
    // spelling corrected on one side alone breaks the match.
    reg.Type<VehicleSelectionManager>("VelmorGameSet.VehicleSelectionManager")
        .Field("vehicles", &VehicleSelectionManager::vehicles)
        .Field("leftBtn", &VehicleSelectionManager::leftBtn)
        .Field("rightBtn", &VehicleSelectionManager::rightBtn)
        .Field("playBtnObj", &VehicleSelectionManager::playBtnObj)
        .Field("vechiclePriceBtnObj", &VehicleSelectionManager::vechiclePriceBtnObj)
        .Field("vehiclePriceText", &VehicleSelectionManager::vehiclePriceText)
        .Field("valuesText", &VehicleSelectionManager::valuesText)
        .Field("valuesFiller", &VehicleSelectionManager::valuesFiller)
        .Field("vehicleCounter", &VehicleSelectionManager::vehicleCounter)
        .Field("lastPressTime", &VehicleSelectionManager::lastPressTime)
        .Field("delayTime", &VehicleSelectionManager::delayTime)
        .Field("showHeader", &VehicleSelectionManager::showHeader)
        .Op("VehicleShift", &VehicleSelectionManager::VehicleShift)
        .Op("SetValues", &VehicleSelectionManager::SetValues)
        .Op("Play", &VehicleSelectionManager::Play)
        .Op("BuyVehicle", &VehicleSelectionManager::BuyVehicle)
        .Op("GiveReward", &VehicleSelectionManager::GiveReward)
        .Op("OnAllVehiclesUnlock", &VehicleSelectionManager::OnAllVehiclesUnlock);

    // The names valuesText, valuesFiller, vehicles and SetValues also appear under
    // VehicleSelectionManager, but here they bind to this class's own members. Setting them on one
    // type does not fill the other. The leading underscore is part of the registered name
    // _carCounter.
    reg.Type<VehicleStatsPanel>("VelmorGameSet.VehicleStatsPanel")
        .Field("valuesText", &VehicleStatsPanel::valuesText)
        .Field("valuesFiller", &VehicleStatsPanel::valuesFiller)
        .Field("vehicles", &VehicleStatsPanel::vehicles)
        .Field("_carCounter", &VehicleStatsPanel::_carCounter)
        .Op("SetValues", &VehicleStatsPanel::SetValues)
        .Op("HandleStats", &VehicleStatsPanel::HandleStats);

    // SelectVehile is the name content must use, letter for letter; the usual spelling would find
    // no operation in this entry.
    reg.Type<VehicleSelection>("VelmorGameSet.VehicleSelection")
        .Field("loading", &VehicleSelection::loading)
        .Field("vehicles", &VehicleSelection::vehicles)
        .Op("SelectVehile", &VehicleSelection::SelectVehile);

    // Laps, computer cars and their complexity each have a text field, an Id field and an
    // operation, but the names don't follow one scheme: totalAICarsId goes with
    // aiCarsSettingsText, and aiComplxtyId with aiComplexitySettingsText. Look the name up here
    // rather than deriving it from its neighbour.
    reg.Type<MapSelection>("VelmorGameSet.MapSelection")
        .Field("lapsSettingsText", &MapSelection::lapsSettingsText)
        .Field("lapsId", &MapSelection::lapsId)
        .Field("aiCarsSettingsText", &MapSelection::aiCarsSettingsText)
        .Field("totalAICarsId", &MapSelection::totalAICarsId)
        .Field("aiComplexitySettingsText", &MapSelection::aiComplexitySettingsText)
        .Field("aiComplxtyId", &MapSelection::aiComplxtyId)
        .Field("statisticsPanel", &MapSelection::statisticsPanel)
        .Field("lapBtnObj", &MapSelection::lapBtnObj)
        .Field("mapTabs", &MapSelection::mapTabs)
        .Field("showHeader", &MapSelection::showHeader)
        .Op("LapsSettings", &MapSelection::LapsSettings)
        .Op("AIVehicleSettings", &MapSelection::AIVehicleSettings)
        .Op("AIVehicleCmplxSettings", &MapSelection::AIVehicleCmplxSettings)
        .Op("ShowMaps", &MapSelection::ShowMaps)
        .Op("SelectMap", &MapSelection::SelectMap)
        .Op("Play", &MapSelection::Play);

    // The older menus: main menu, exit panel, arrows, garage, shop, offers and settings panel.
    reg.Type<MenuManager>("VelmorGameSet.MenuManager")
        .Field("removeAdsBtn", &MenuManager::removeAdsBtn)
        .Op("Mode", &MenuManager::Mode)
        .Op("SwitchScene", &MenuManager::SwitchScene)
        .Op("OpenLink", &MenuManager::OpenLink)
        .Op("Rateus", &MenuManager::Rateus)
        .Op("Moregames", &MenuManager::Moregames)
        .Op("PPolicy", &MenuManager::PPolicy)
        .Op("UnlockAll", &MenuManager::UnlockAll);

    // There is no field for the panel, because ShowExitPanel takes child 0 of the node. The order
    // of the children is therefore part of the wiring: another child placed in front would be
    // opened instead.
    reg.Type<ExitManager>("VelmorGameSet.ExitManager")
        .Op("ShowExitPanel", &ExitManager::ShowExitPanel)
        .Op("QuitGame", &ExitManager::QuitGame);

    // The type name is enough, since the work starts from OnStart. The arrows' timing follows from
    // their order as children, and kStep is a compile-time constant, so content can't change the
    // spacing through this entry.
    reg.Type<DirectionArrows>("VelmorGameSet.DirectionArrows");

    // Not every listed field keeps a value given by content: OnCreate recounts _totalCars from the
    // children of cars, and OnStart replaces _carsCounter with the stored car and looks up
    // _totalEarningText anew. The references, prices and offerPanelStatusCounter are left as they
    // were set until the garage is used.
    reg.Type<GarageManager>("VelmorGameSet.GarageManager")
        .Field("playBtn", &GarageManager::playBtn)
        .Field("buyBtn", &GarageManager::buyBtn)
        .Field("cars", &GarageManager::cars)
        .Field("carNames", &GarageManager::carNames)
        .Field("_totalCars", &GarageManager::_totalCars)
        .Field("carPrices", &GarageManager::carPrices)
        .Field("shopPanel", &GarageManager::shopPanel)
        .Field("_carsCounter", &GarageManager::_carsCounter)
        .Field("_totalEarningText", &GarageManager::_totalEarningText)
        .Field("offerPanelStatusCounter", &GarageManager::offerPanelStatusCounter)
        .Op("ChangeCars", &GarageManager::ChangeCars)
        .Op("Buy", &GarageManager::Buy)
        .Op("SwitchScene", &GarageManager::SwitchScene)
        .Op("IsBackFromGarage", &GarageManager::IsBackFromGarage)
        .Op("HandleUnlockCars", &GarageManager::HandleUnlockCars)
        .Op("HideCars", &GarageManager::HideCars);

    // OnStart doesn't reset counter, so a value set beforehand shifts the cycle: with 5 children
    // and counter 2, the first change shows view 3. The two timings are constants in the class and
    // are not exposed.
    reg.Type<GarageAnimator>("VelmorGameSet.GarageAnimator")
        .Field("counter", &GarageAnimator::counter)
        .Op("CamAnimator", &GarageAnimator::CamAnimator);

    // Clearing IsRotate stops the easing, not the turning: x keeps its last value and the camera
    // goes on moving by it each frame. To hold the camera still, x has to be 0 as well.
    reg.Type<CameraRotate>("VelmorGameSet.CameraRotate")
        .Field("cameraRotateSpeed", &CameraRotate::cameraRotateSpeed)
        .Field("simplerotate", &CameraRotate::simplerotate)
        .Field("vehicleRoot", &CameraRotate::vehicleRoot)
        .Field("x", &CameraRotate::x)
        .Field("IsRotate", &CameraRotate::IsRotate);

    // PurcahsedCash, PurcahseGold and PurcahseGems are spelled alike in the string and the method,
    // and content has to repeat that spelling. The event that the garage subscribes to is not
    // listed; it is connected in C++ only.
    reg.Type<ShopManager>("VelmorGameSet.ShopManager")
        .Field("_totalEarningShopText", &ShopManager::_totalEarningShopText)
        .Field("headerImgs", &ShopManager::headerImgs)
        .Field("headerStatusSprites", &ShopManager::headerStatusSprites)
        .Field("shopPanels", &ShopManager::shopPanels)
        .Field("_totalEarningText", &ShopManager::_totalEarningText)
        .Op("HandleShopPanels", &ShopManager::HandleShopPanels)
        .Op("RemoveAds", &ShopManager::RemoveAds)
        .Op("UnlockAllVehicles", &ShopManager::UnlockAllVehicles)
        .Op("UnlockAllLevels", &ShopManager::UnlockAllLevels)
        .Op("UnlockEverything", &ShopManager::UnlockEverything)
        .Op("PurcahsedCash", &ShopManager::PurcahsedCash)
        .Op("DoubleCash", &ShopManager::DoubleCash)
        .Op("PurcahseGold", &ShopManager::PurcahseGold)
        .Op("PurcahseGems", &ShopManager::PurcahseGems)
        .Op("UnlockThisVehicle", &ShopManager::UnlockThisVehicle);

    // HandleOfferPanel is reached in two ways, by name through this entry and directly from
    // GarageManager::ChangeCars, so a change to its parameters has to suit both. The four unlock
    // operations share their names with ShopManager's but are this class's own methods.
    reg.Type<UnlockOffersManager>("VelmorGameSet.UnlockOffersManager")
        .Field("isGameplayScene", &UnlockOffersManager::isGameplayScene)
        .Field("isRemoveAdsPanel", &UnlockOffersManager::isRemoveAdsPanel)
        .Field("isUnlockVehiclesPanel", &UnlockOffersManager::isUnlockVehiclesPanel)
        .Field("isUnlockLevelsPanel", &UnlockOffersManager::isUnlockLevelsPanel)
        .Field("isUnlockAllPanel", &UnlockOffersManager::isUnlockAllPanel)
        .Field("offerPanel", &UnlockOffersManager::offerPanel)
        .Op("HandleOfferPanel", &UnlockOffersManager::HandleOfferPanel)
        .Op("RemoveAds", &UnlockOffersManager::RemoveAds)
        .Op("UnlockAllVehicles", &UnlockOffersManager::UnlockAllVehicles)
        .Op("UnlockAllLevels", &UnlockOffersManager::UnlockAllLevels)
        .Op("UnlockEverything", &UnlockOffersManager::UnlockEverything);

    // Separate from MySettingsManager, with its own fields and operations. SetSound and
    // SetSoundInSetting are distinct operations, as are SetMusic and SetMusicInSetting, so content
    // has to name the exact one it means.
    reg.Type<SettingManager>("VelmorGameSet.SettingManager")
        .Field("myMusicSlider", &SettingManager::myMusicSlider)
        .Field("mySoundSlider", &SettingManager::mySoundSlider)
        .Field("controlImgs", &SettingManager::controlImgs)
        .Field("qualitySettingImgs", &SettingManager::qualitySettingImgs)
        .Field("statusSprites", &SettingManager::statusSprites)
        .Field("clickSound", &SettingManager::clickSound)
        .Field("musicSound", &SettingManager::musicSound)
        .Field("isTiltCtrl", &SettingManager::isTiltCtrl)
        .Op("ControllerSettings", &SettingManager::ControllerSettings)
        .Op("SetSoundInSetting", &SettingManager::SetSoundInSetting)
        .Op("SetMusicInSetting", &SettingManager::SetMusicInSetting)
        .Op("SetSound", &SettingManager::SetSound)
        .Op("SetMusic", &SettingManager::SetMusic)
        .Op("GameQualitySettings", &SettingManager::GameQualitySettings)
        .Op("SwitchCarCtrl", &SettingManager::SwitchCarCtrl);
    // The cast on SwitchScene spells out the full signature, one std::string and no result, which
    // is how C++ selects a single overload when a member's address is taken. If that signature
    // changes, the cast stops compiling and has to be updated with it.
    reg.Type<LevelManager>("VelmorGameSet.LevelManager")
        .Field("playBtn", &LevelManager::playBtn)
        .Field("racingLevelsScrollview", &LevelManager::racingLevelsScrollview)
        .Field("parkingLevelsScrollview", &LevelManager::parkingLevelsScrollview)
        .Field("objectiveTextTitle", &LevelManager::objectiveTextTitle)
        .Field("objectiveText", &LevelManager::objectiveText)
        .Field("objectivesStr", &LevelManager::objectivesStr)
        .Field("racingLevelsContent", &LevelManager::racingLevelsContent)
        .Field("parkingLevelsContent", &LevelManager::parkingLevelsContent)
        .Op("UnlockLvlsCheck", &LevelManager::UnlockLvlsCheck)
        .Op("PlayLevel", &LevelManager::PlayLevel)
        // No argument: the back button to the garage.
        .Op("SwitchScene", static_cast<void (LevelManager::*)(std::string)>(&LevelManager::SwitchScene))
        .Op("OpenLink", &LevelManager::OpenLink);

    // Two fields and no operation: content can set this behaviour up but has no method to call on
    // it by name through this entry.
    reg.Type<UnlockLvlAtFront>("VelmorGameSet.UnlockLvlAtFront")
        .Field("frontOffset", &UnlockLvlAtFront::frontOffset)
        .Field("unlockPrefId", &UnlockLvlAtFront::unlockPrefId);
}

}  // namespace VelmorGameSet
