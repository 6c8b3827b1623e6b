/*
 * Builds the table that ties the names written in content to C++ classes, members and methods. One
 * function walks through the race's types in turn: Type opens an entry under a content name, and
 * the chained Field and Op calls add the data content may set and the methods it may call. Nothing
 * is created or run here; the entries only describe the types. The shown behaviours rely on it for
 * their settings, such as the ray length or the scrape's deceleration.
 */
#include "race/RaceTypes.h"

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/path/path_follower.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "race/ActionCam.h"
#include "race/BoostEffect.h"
#include "race/CountDown.h"
#include "race/EnableDisableEvent.h"
#include "race/Fan.h"
#include "race/FinishLine.h"
#include "race/GameManager.h"
#include "race/GameplayLevel.h"
#include "race/MyPlayer.h"
#include "race/NosBottle.h"
#include "race/OnEvent.h"
#include "race/PreparingLvl.h"
#include "race/RaceHud.h"
#include "race/RaysCollisionManager.h"
#include "race/RemoveHurdleTrigger.h"
#include "race/Timer.h"
#include "race/WallScrape.h"
#include "race/WheelDust.h"
#include "race/global/OnEvent.h"

namespace VelmorGameSet {

// The strings are the contract with content, the member pointers the link to the code. Renaming a
// C++ member breaks the build here and is mended by changing the pointer alone; changing a string
// still compiles, but content that uses the old name no longer matches. Members are reached from a
// free function, so whatever is listed must be accessible from outside its class, which is why
// private helpers do not appear.
void RegisterRaceTypes(platform::Registry& reg) {
    // Timer reads levelTimeInSec from the active level's values when it starts, so that number is
    // the countdown's starting point in whole seconds.
    reg.Type<GameplayLevel>("VelmorGameSet.GameplayLevel")
        .Field("isTimeBase", &GameplayLevel::isTimeBase)
        .Field("levelTimeInSec", &GameplayLevel::levelTimeInSec)
        .Field("totalAICars", &GameplayLevel::totalAICars)
        .Field("aiSpeedOffset", &GameplayLevel::aiSpeedOffset)
        .Field("winPosLimit", &GameplayLevel::winPosLimit)
        .Field("totalLaps", &GameplayLevel::totalLaps)
        .Field("nosOffset", &GameplayLevel::nosOffset)
        .Field("minNosDelay", &GameplayLevel::minNosDelay)
        .Field("maxNosDelay", &GameplayLevel::maxNosDelay)
        .Field("minNosResetDelay", &GameplayLevel::minNosResetDelay)
        .Field("maxNosResetDelay", &GameplayLevel::maxNosResetDelay)
        .Field("startLine", &GameplayLevel::startLine)
        .Field("lapLine", &GameplayLevel::lapLine)
        .Field("finishLine", &GameplayLevel::finishLine)
        .Field("finishActionCam", &GameplayLevel::finishActionCam);

    // SetuAutoRace and HandleAutoRace both start the auto-race routine: the toggle button may
    // be wired to either name.
    reg.Type<GameManager>("VelmorGameSet.GameManager")
        .Field("upsetAngle", &GameManager::upsetAngle)
        .Field("upsetSeconds", &GameManager::upsetSeconds)
        .Field("offTrackDistance", &GameManager::offTrackDistance)
        .Field("offTrackSeconds", &GameManager::offTrackSeconds)
        .Field("cars", &GameManager::cars)
        .Field("lvlsData", &GameManager::lvlsData)
        .Field("hitParticles", &GameManager::hitParticles)
        .Field("carRightCtrl", &GameManager::carRightCtrl)
        .Field("carRightCtrlLeftPos", &GameManager::carRightCtrlLeftPos)
        .Field("carRightCtrlRightPos", &GameManager::carRightCtrlRightPos)
        .Field("waypointManagers", &GameManager::waypointManagers)
        .Field("respawnBtnTrans", &GameManager::respawnBtnTrans)
        .Field("gasBtnObj", &GameManager::gasBtnObj)
        .Field("preparingLvlPanel", &GameManager::preparingLvlPanel)
        .Field("autoRaceMarker", &GameManager::autoRaceMarker)
        .Field("pausePanel", &GameManager::pausePanel)
        .Field("lvlNoText", &GameManager::lvlNoText)
        .Field("lvlText", &GameManager::lvlText)
        .Field("controlsCanvas", &GameManager::controlsCanvas)
        .Field("uiBtnsCanvas", &GameManager::uiBtnsCanvas)
        .Field("leftRightBtnImgs", &GameManager::leftRightBtnImgs)
        .Field("directionArrowMat", &GameManager::directionArrowMat)
        .Field("mobileControls", &GameManager::mobileControls)
        .Field("gameMusic", &GameManager::gameMusic)
        .Field("nosBottleSound", &GameManager::nosBottleSound)
        .Op("StartGame", &GameManager::StartGame)
        .Op("HandleAutoRace", &GameManager::HandleAutoRace)
        .Op("SetuAutoRace", &GameManager::HandleAutoRace)
        .Op("ShowLapOrFinishLine", &GameManager::ShowLapOrFinishLine)
        .Op("FinishRace", &GameManager::FinishRace)
        .Op("ShowAction", &GameManager::ShowAction)
        .Op("SetupNosBtns", &GameManager::SetupNosBtns)
        .Op("NOS", &GameManager::NOS)
        .Op("RespawnPlayer", &GameManager::RespawnPlayer)
        .Op("IsFirstTimeRespawnPressed", &GameManager::IsFirstTimeRespawnPressed)
        .Op("UpdateRespawnZone", &GameManager::UpdateRespawnZone)
        .Op("RespawnBtnAnim", &GameManager::RespawnBtnAnim)
        .Op("SwitchCarCtrl", &GameManager::SwitchCarCtrl)
        .Op("TouchCtrlYawInput", &GameManager::TouchCtrlYawInput)
        .Op("DisableRightLeftInput", &GameManager::DisableRightLeftInput)
        .Op("HandleRaceBrakeBtns", &GameManager::HandleRaceBrakeBtns)
        .Op("Brake", &GameManager::Brake)
        .Op("HandleTimescale", &GameManager::HandleTimescale)
        .Op("PlayerDriftFactor", &GameManager::PlayerDriftFactor)
        .Op("ShowPausePanel", &GameManager::ShowPausePanel)
        .Op("Restart", &GameManager::Restart)
        .Op("Next", &GameManager::Next)
        .Op("SwitchScene", &GameManager::SwitchScene)
        .Op("MuteVechicleAudio", &GameManager::MuteVechicleAudio);

    // The entry is kept in a variable so that the nested finish-record fields can be added in a
    // second chain below. MakePlayerFaceForward, which the side rays call directly, is not listed
    // as an operation here.
    auto player = reg.Type<MyPlayer>("VelmorGameSet.MyPlayer")
                      .Field("nosEffect", &MyPlayer::nosEffect)
                      .Field("_pathFollower", &MyPlayer::_pathFollower)
                      .Field("backLightTrails", &MyPlayer::backLightTrails)
                      .Field("skidSound", &MyPlayer::skidSound)
                      .Op("PlayerDriftFactor", &MyPlayer::PlayerDriftFactor)
                      .Op("DisableRightLeftInput", &MyPlayer::DisableRightLeftInput)
                      .Op("NOS", &MyPlayer::NOS)
                      .Op("ShowNOSEffect", &MyPlayer::ShowNOSEffect)
                      .Op("ChangeFOV", &MyPlayer::ChangeFOV);
    // The finish record is a plain value inside MyPlayer; content sets its parts by dotted name.
    player.Field("playerInfo.playerName", &MyPlayer::playerInfo, &MyPlayer::PlayerInfo::playerName)
        .Field("playerInfo.playerCarName", &MyPlayer::playerInfo, &MyPlayer::PlayerInfo::playerCarName)
        .Field("playerInfo.playerTime", &MyPlayer::playerInfo, &MyPlayer::PlayerInfo::playerTime);

    // Only the name is registered: content can refer to the type, but this entry offers it no
    // field to set and no operation to call.
    reg.Type<NosBottle>("VelmorGameSet.NosBottle");

    reg.Type<BoostEffect>("VelmorGameSet.BoostEffect")
        .Field("mat", &BoostEffect::mat)
        .Field("boostTextures", &BoostEffect::boostTextures);

    // rayLength and collisionDetectLayers start at 0 in the class, and with a length of 0 or less
    // no ray is cast, so content has to supply a positive length. playerRotDirection is left out
    // because each update overwrites it.
    reg.Type<RaysCollisionManager>("VelmorGameSet.RaysCollisionManager")
        .Field("myPlayer", &RaysCollisionManager::myPlayer)
        .Field("collisionDetectLayers", &RaysCollisionManager::collisionDetectLayers)
        .Field("rayLength", &RaysCollisionManager::rayLength)
        .Field("leftRayPoint", &RaysCollisionManager::leftRayPoint)
        .Field("rightRayPoint", &RaysCollisionManager::rightRayPoint);

    // Content shapes this panel through data alone. There is no operation to call, since the work
    // starts from OnEnable and the hiding routine is private.
    reg.Type<PreparingLvl>("VelmorGameSet.PreparingLvl")
        .Field("objectiveText", &PreparingLvl::objectiveText)
        .Field("objectivesStr", &PreparingLvl::objectivesStr)
        .Field("loadingPanel", &PreparingLvl::loadingPanel);

    // GameManager has an operation called StartGame as well; each is bound to its own class's
    // method, so the type decides which one is meant.
    reg.Type<CountDown>("VelmorGameSet.CountDown").Op("StartGame", &CountDown::StartGame);

    // rankInterval is in real seconds: the default 0.1 gives at most ten rankings a second, and 0
    // ranks on each late update. Either text may be left unset; the other read-out still works.
    reg.Type<RaceHud>("VelmorGameSet.RaceHud")
        .Field("placeText", &RaceHud::placeText)
        .Field("lapText", &RaceHud::lapText)
        .Field("rankInterval", &RaceHud::rankInterval);

    // wallTag has to equal the tag on the wall objects, or their contacts are not counted and
    // nothing scrapes. A deceleration of 5 with a physics step of 0.02 s takes 0.1 m/s off per
    // step, so 20 becomes 19.9; a negative value counts as 0.
    reg.Type<WallScrape>("VelmorGameSet.WallScrape")
        .Field("scrapeSound", &WallScrape::scrapeSound)
        .Field("sparks", &WallScrape::sparks)
        .Field("wallTag", &WallScrape::wallTag)
        .Field("deceleration", &WallScrape::deceleration)
        .Field("minSpeed", &WallScrape::minSpeed)
        .Field("liftGuard", &WallScrape::liftGuard);

    // minSpeed here is WheelDust's own member, apart from the WallScrape field of the same name,
    // so the two are tuned independently.
    reg.Type<WheelDust>("VelmorGameSet.WheelDust")
        .Field("dust", &WheelDust::dust)
        .Field("surfaceColours", &WheelDust::surfaceColours)
        .Field("minSpeed", &WheelDust::minSpeed)
        .Field("fullSpeed", &WheelDust::fullSpeed)
        .Field("maxRate", &WheelDust::maxRate);

    // levelTime is not offered as a field because OnStart overwrites it with the level's limit.
    // Calling StopTimer from content ends the counting without marking the race as time-up. Both
    // references are optional and tested before use.
    reg.Type<Timer>("VelmorGameSet.Timer")
        .Field("timerText", &Timer::timerText)
        .Field("warningAudio", &Timer::warningAudio)
        .Op("StopTimer", &Timer::StopTimer)
        .Op("WarningSound", &Timer::WarningSound);

    reg.Type<ActionCam>("VelmorGameSet.ActionCam")
        .Field("isCamMove", &ActionCam::isCamMove)
        .Op("Disable", &ActionCam::Disable);

    reg.Type<FinishLine>("VelmorGameSet.FinishLine");

    // Level props. Both relays carry the same fields; content names the older one without a
    // namespace.
    reg.Type<VelmorGameSet::OnEvent>("VelmorGameSet.OnEvent")
        .Field("onEnabledActions", &VelmorGameSet::OnEvent::onEnabledActions)
        .Field("onDisabledActions", &VelmorGameSet::OnEvent::onDisabledActions)
        .Field("onEnterActions", &VelmorGameSet::OnEvent::onEnterActions)
        .Field("onExitActions", &VelmorGameSet::OnEvent::onExitActions);
    // The leading :: is needed: inside this namespace a plain OnEvent would name the VelmorGameSet
    // class registered just above.
    reg.Type<::OnEvent>("OnEvent")
        .Field("onEnabledActions", &::OnEvent::onEnabledActions)
        .Field("onDisabledActions", &::OnEvent::onDisabledActions)
        .Field("onEnterActions", &::OnEvent::onEnterActions)
        .Field("onExitActions", &::OnEvent::onExitActions);
    // Carries just the enabled and disabled lists; content that needs enter and exit actions has
    // to use one of the OnEvent relays.
    reg.Type<EnableDisableEvent>("VelmorGameSet.EnableDisableEvent")
        .Field("onEnabledActions", &EnableDisableEvent::onEnabledActions)
        .Field("onDisabledActions", &EnableDisableEvent::onDisabledActions);
    reg.Type<Fan>("VelmorGameSet.Fan");
    // The operation needs a KeyframeAnimation on the same object; without one it logs a warning
    // and the hurdle stays put.
    reg.Type<RemoveHurdleTrigger>("VelmorGameSet.RemoveHurdleTrigger")
        .Op("RemoveHurdle", &RemoveHurdleTrigger::RemoveHurdle);
    // Both names lead to one class, so an alias is enough. The two OnEvent names differ in this:
    // they stand for separate classes and need an entry each.
    reg.Alias("RemoveHurdleTrigger", "VelmorGameSet.RemoveHurdleTrigger");
}

}  // namespace VelmorGameSet
