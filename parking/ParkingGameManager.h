// ParkingGameManager: the parking scene's manager. It builds the selected parking level from its
// templates, puts the garage's car on the level's start line, sets the car up for slow
// manoeuvring (touch controls, a drive or reverse gear, braking by drag, a smaller steering
// angle) and decides the attempt's one outcome: the parking spot wins and opens the next level,
// the third hit loses. Both pay into "TotalEarning". Other behaviours reach it through Instance.
#pragma once

#include <string>
#include <vector>

#include "audio/AudiosHandler.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace platform {
class Node;
class RigidBody;
class UiText;
class VehicleController;
}  // namespace platform

namespace VelmorGameSet {

class ParkingGameManager : public VelmorPkg::AudiosHandler {
public:
    enum class Outcome { Playing, Won, Lost };

    static constexpr int kHitsToLose = 3;
    static constexpr int kWinPayMin = 75, kWinPayEnd = 130;   // whole numbers, end excluded
    static constexpr int kLossPayMin = 10, kLossPayEnd = 25;  // whole numbers, end excluded
    static constexpr float kWinTimeScale = 0.001f;
    static constexpr float kParkingSteerAngle = 30.0f;  // degrees, from 1 km/h on

    // The scene's manager, set when it is created.
    static platform::Ref<ParkingGameManager> Instance;

    // ---- set in the content ----
    platform::Ref<platform::Node> env;      // the level instance goes under it
    platform::Ref<platform::Node> players;  // one car per vehicle index
    platform::Ref<platform::Node> gameoverPanel;
    platform::Ref<platform::Node> nextBtnObj;
    std::vector<std::string> lvlTemplates;  // template names, level 0 first
    platform::Ref<platform::UiText> gameoverTitleText;
    platform::Ref<platform::UiText> playerHitText;
    platform::Ref<platform::UiText> gearText;  // "D" or "R": the gear the buttons chose
    // Run once when an attempt is lost (the unlock offer hooks in here).
    platform::ActionList onFailActions;
    // Degrees the chase view turns round the car in reverse, so the way back is in sight.
    float reverseViewYaw = 0.0f;
    // Where Next goes after the last level.
    std::string levelListScene = "LevelSelection";

    // ---- taken at start-up ----
    platform::Ref<platform::Node> startLine;
    platform::Ref<platform::Node> lvl;
    platform::Ref<platform::Node> player;
    platform::Ref<platform::RigidBody> playerBody;
    platform::Ref<platform::VehicleController> playerController;
    int failCounter = 0;
    int totalLvlsCount = 0;
    bool once = false;  // the losing outcome has been shown

    // The level this scene built (after the range check), and what the attempt came to.
    int currentLevel() const { return level_; }
    Outcome outcome() const { return outcome_; }

    void Win();
    void Fail();
    void SpawnPlayer();
    void GearManager(int direction);
    void HandleBrake(float dragValue);
    void SetTimescale(float value);
    // Replays the level this scene plays (after a win too).
    void Replay();
    // Loads a scene through the scene's loading panel.
    void SwitchScene(std::string sceneName);
    // The next level after a win; the level list after the last level (or without a win).
    void Next();
    // Holds selectedMap inside the level list.
    void OutOfBoundHandler();

    // Installs the vehicle package's global-direction hook: outside racing mode the drive wheels
    // push in MyGlobalValues::direction. Idempotent.
    static void ConnectVehiclePackage();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    platform::Routine PlayerRotSenstivity();
    platform::Routine MemoryCleanUp();
    void ShowHits();
    void ShowGear();
    void TurnView();

    int level_ = 0;
    bool advanced_ = false;  // the win moved selectedMap on to the next level
    bool setUpDone_ = false;
    Outcome outcome_ = Outcome::Playing;
};

}  // namespace VelmorGameSet
