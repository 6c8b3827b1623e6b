/*
 * Plays the game's screens by tapping their buttons, from the splash through vehicle and map
 * choice to the race and its results, then round again. Entering a scene resets that scene's flags
 * and draws some of its choices. Act then calls the handler for the scene, which reads what is on
 * screen, makes at most one tap and names the result to wait for. Handlers keep their progress in
 * member flags, so each call picks up where the last one stopped. Driving is left to the autoplay
 * driver, and each finished race is recorded as an outcome.
 */
#include "app/menu_driver.h"

#include <charconv>
#include <cmath>

#include "app/scenario_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace velmor {

using namespace platform;
using VelmorGameSet::MyGlobalValues;

namespace {

// Where the screens' buttons and read-outs are (the content's names).
constexpr const char* kPrivacyCanvas = "/PrivacyPolicy";
constexpr const char* kPrivacyAccept = "/PrivacyPolicy/Panel/Accept";
constexpr const char* kMenuPlay = "/MenuCanvas/PlayBtn";
constexpr const char* kVehicles = "/vehicles";
constexpr const char* kVehicleLeft = "/SelectionCanvas/LeftBtn";
constexpr const char* kVehicleRight = "/SelectionCanvas/RightBtn";
constexpr const char* kVehiclePlay = "/SelectionCanvas/PlayBtn";
constexpr const char* kVehicleVideo = "/SelectionCanvas/WatchVideoBtn";
constexpr const char* kRaceTab = "/MapCanvas/RaceTab";
constexpr const char* kRaceMaps = "/MapCanvas/RaceMaps";
constexpr const char* kRideTab = "/MapCanvas/FreeRideTab";
constexpr const char* kRideMaps = "/MapCanvas/FreeRideMaps";
constexpr const char* kLaps = "/MapCanvas/LapsSettings";
constexpr const char* kStatistics = "/MapCanvas/StatisticsPanel";
constexpr const char* kMapPlay = "/MapCanvas/StatisticsPanel/PlayBtn";
constexpr const char* kLoading = "/MyLoading";
constexpr const char* kHeader = "/MyHeaderManager";
constexpr const char* kHeaderBack = "/MyHeaderManager/Bar/BackBtn";
constexpr const char* kHeaderCoins = "/MyHeaderManager/Bar/Coins/TotalCoinsText";
constexpr const char* kPauseBtn = "/RaceUI/UiBtnsCanvas/PauseBtn";
constexpr const char* kPauseButtons = "/RaceUI/UiBtnsCanvas";
constexpr const char* kOwnPausePanel = "/RaceUI/PauseCanvas/PausePanel";
constexpr const char* kSettings = "/MySettingsManager";
constexpr const char* kSettingsTitle = "/MySettingsManager/Panel/Title";
constexpr const char* kResume = "/MySettingsManager/Panel/PauseBtns/ResumeBtn";
constexpr const char* kNext = "/GameoverCanvas/NextBtn";
// The position in this list is the difficulty number that OnMaps draws and steps towards, so the
// order must match the order the arrows go through.
const char* const kDifficulties[] = {"EASY", "MEDIUM", "HARD"};

// The index of the one vehicle model shown; -1 when none or several are.
int ShownVehicle() { return ScreenDriver::OneActiveChild(kVehicles); }

bool IsRaceScene(const std::string& scene) {
    return scene == "TraditionalEnv" || scene == "SnowEnv" || scene == "DessertEnv";
}

}  // namespace

// The autoplay driver goes in first because this class only handles menus and pauses. Calling it
// again configures the same system anew and seeds it again.
MenuDriver& MenuDriver::Install(Engine& engine, const MenuDriverOptions& options) {
    InstallAutoplayDriver(engine);
    MenuDriver& driver = engine.System<MenuDriver>();
    driver.Configure(options);
    return driver;
}

void MenuDriver::Configure(const MenuDriverOptions& options) {
    options_ = options;
    Seed(options.seed);
}

// A race gets time for each lap plus 60 s: a plan of 3 laps allows three times kRaceSecondsPerLap
// and a minute. The floor of one lap covers a race entered before any plan was drawn.
double MenuDriver::SceneLimit(const std::string& scene) const {
    return IsRaceScene(scene) ? kRaceSecondsPerLap * std::max(plan_.laps, 1) + 60.0 : kScreenTimeout;
}

bool MenuDriver::Loading() const {
    return CanvasOn(kLoading) || ScreenDriver::Loading();
}

// A scene not named here gets no action.
void MenuDriver::Act(const std::string& scene) {
    if (scene == "SplashB")
        OnSplash();
    else if (scene == "Menu")
        OnMenu();
    else if (scene == "VehicleSelection")
        OnVehicles();
    else if (scene == "MapSelection")
        OnMaps();
    else if (IsRaceScene(scene))
        OnRace();
    else if (scene == "Gameover")
        OnResults();
}

// Flags are reset here rather than in the handlers, since a handler runs many times during one
// visit.
void MenuDriver::EnterScene(const std::string& from, const std::string& scene) {
    if (scene == "VehicleSelection") {
        const int n = At(kVehicles) ? At(kVehicles)->childCount() : 0;
        // The target is a child index from 0 to n - 1; with no vehicles it falls back to 0 and
        // OnVehicles gives up.
        vehicleTarget_ = n > 0 ? DrawInt(0, n - 1) : 0;
        unlockTried_ = false;
        videoWatched_ = false;
        racesSinceVehicles_ = 0;
    } else if (scene == "MapSelection") {
        mapsPlanned_ = false;
        tabChosen_ = false;
        rideTabSeen_ = false;
        mapTapped_ = false;
        // After a few races the player goes back for another vehicle.
        backToVehicles_ = from == "Gameover" && racesSinceVehicles_ >= 2;
    } else if (IsRaceScene(scene)) {
        auto& store = SettingsStore::Current();
        // The balances before the race; OnResults subtracts them to find what the race paid.
        coins0_ = store.GetInt(VelmorGameSet::Keys::TotalCoins);
        diamonds0_ = store.GetInt(VelmorGameSet::Keys::TotalDiamonds);
        // A draw of 0.25 leaves the pause still to do, while 0.7 marks it done already. The time
        // is drawn either way, so each race takes the same number of draws from the seed.
        pauseDone_ = Draw(0, 1) >= 0.4;  // a pause in some races
        pauseAt_ = Now() + Draw(15, 30);
        paused_ = false;
    } else if (scene == "Gameover") {
        resultsRead_ = false;
    }
}

void MenuDriver::OnSplash() {
    if (!CanvasOn(kPrivacyCanvas)) return;  // the splash hands over by itself
    if (!Tap(kPrivacyAccept)) return;
    Await(
        "Accept to close the privacy panel", [] { return !CanvasOn(kPrivacyCanvas); }, 5);
}

void MenuDriver::OnMenu() {
    if (!Tap(kMenuPlay)) return;
    Await("Play on the menu to open the vehicles",
          [] { return Engine::current()->activeSceneName() == "VehicleSelection"; });
}

// Moves one vehicle per call. With vehicle 1 shown and 3 wanted, it taps right and waits for 2,
// and the next call does the same for 3. Once the target is shown, it taps Play if the vehicle is
// open, and otherwise tries a video or turns back to a lower index.
void MenuDriver::OnVehicles() {
    const int shown = ShownVehicle();
    if (shown < 0) return GiveUp("not exactly one vehicle is shown");
    if (shown != vehicleTarget_) {
        const bool right = vehicleTarget_ > shown;
        // The arrows take a press only 0.6 s after the last one.
        if (!Tap(right ? kVehicleRight : kVehicleLeft, 0.5)) return;
        const int want = shown + (right ? 1 : -1);
        Await(
            "the arrow to show vehicle " + std::to_string(want), [want] { return ShownVehicle() == want; },
            3);
        return;
    }
    // Play showing is the sign that the vehicle is unlocked; no stored state is read for it.
    if (Shown(kVehiclePlay)) {
        planVehicle_ = shown;
        if (!Tap(kVehiclePlay)) return;
        Await("Play on the vehicles to open the maps",
              [] { return Engine::current()->activeSceneName() == "MapSelection"; });
        return;
    }
    if (!Shown(kVehicleVideo))
        return GiveUp("vehicle " + std::to_string(shown) + " shows neither Play nor a video");
    if (videoWatched_)
        return GiveUp("a video watched to the end left vehicle " + std::to_string(shown) + " locked");
    // Now and then a video for a locked vehicle; otherwise back towards the open ones.
    if (!unlockTried_ && Draw(0, 1) < 0.5) {
        unlockTried_ = true;
        if (!Tap(kVehicleVideo)) return;
        const double tapped = Now();
        Await(
            "the video for vehicle " + std::to_string(shown),
            [this, tapped] {
                // Done once Play shows, or when no video came (nothing to show: walk on).
                return Shown(kVehiclePlay) || videoWatched_ || Now() > tapped + 3.0;
            },
            60);
        return;
    }
    // No tap here: from locked vehicle 3 the target becomes 2, and the next call finds the
    // difference and presses the left arrow.
    vehicleTarget_ = shown - 1;
}

// Returns false only when the setting already has the wanted value. True means the caller must
// return and try again later, whether or not the tap went through. Going from 1 lap to 3 takes two
// calls that tap right and a third that returns false.
bool MenuDriver::StepTowards(const std::string& setting, int shown, int want) {
    if (shown == want) return false;
    const std::string path = "/MapCanvas/" + setting + (shown < want ? "/RightBtn" : "/LeftBtn");
    if (!Tap(path)) return true;
    const std::string label = "/MapCanvas/" + setting + "/Value";
    const std::string before = TextAt(label);
    // Waits for the label to change at all, not for a given value; the next OnMaps call reads it
    // again and decides afresh.
    Await(
        path + " to change " + setting, [label, before] { return TextAt(label) != before; }, 3);
    return true;
}

// The steps run in a fixed order, one tap per call: perhaps the free-ride tab, then the race tab,
// laps, opponents, difficulty, map and Play. Steps already done are skipped by their flags or
// because the read-out matches the plan.
void MenuDriver::OnMaps() {
    if (backToVehicles_) {
        backToVehicles_ = false;
        if (!Tap(kHeaderBack)) return;
        Await("the header's back button to open the vehicles",
              [] { return Engine::current()->activeSceneName() == "VehicleSelection"; });
        return;
    }
    Node* maps = At(kRaceMaps);
    if (!maps || maps->childCount() == 0) return GiveUp("no map buttons on the race tab");
    // Drawn once per visit and then held, as a fresh draw on each call would move the targets
    // while the arrows are being stepped. A lap count in the options overrides the draw.
    if (!mapsPlanned_) {
        mapsPlanned_ = true;
        plan_.laps = options_.laps > 0 ? options_.laps : DrawInt(1, 3);
        plan_.opponents = DrawInt(1, 7);
        plan_.mode = 0;
        planDifficulty_ = DrawInt(0, 2);
        planMapButton_ = DrawInt(0, maps->childCount() - 1);
    }
    // Now and then a look at the free-ride tab first: its mode has no lap count.
    if (!rideTabSeen_) {
        rideTabSeen_ = true;
        if (Draw(0, 1) < 0.3) {
            if (!Tap(kRideTab)) return;
            Await(
                "the free-ride tab to hide the laps", [] { return Shown(kRideMaps) && !Shown(kLaps); }, 3);
            return;
        }
    }
    // The race tab: the mode with a lap count.
    if (!tabChosen_) {
        tabChosen_ = true;
        if (!Tap(kRaceTab)) return;
        Await(
            "the race tab to show its maps and laps", [] { return Shown(kRaceMaps) && Shown(kLaps); }, 3);
        return;
    }
    const std::optional<int> laps = Number(TextAt("/MapCanvas/LapsSettings/Value"));
    const std::optional<int> cars = Number(TextAt("/MapCanvas/AICarsSettings/Value"));
    if (!laps || !cars) return GiveUp("the laps or opponents read-out is not a number");
    if (StepTowards("LapsSettings", *laps, plan_.laps)) return;
    if (StepTowards("AICarsSettings", *cars, plan_.opponents)) return;
    const std::string word = TextAt("/MapCanvas/DifficultySettings/Value");
    // Stays -1 when the label matches none of the three words exactly, which ends the run instead
    // of stepping from an unknown place.
    int difficulty = -1;
    for (int i = 0; i < 3; ++i)
        if (word == kDifficulties[i]) difficulty = i;
    if (difficulty < 0) return GiveUp("the difficulty reads \"" + word + "\"");
    if (StepTowards("DifficultySettings", difficulty, planDifficulty_)) return;

    // The plan holds the button's place in the list, but the map number comes from the first two
    // characters of its name, so the buttons need not be in map order.
    Node* button = maps->GetChild(planMapButton_);
    const std::optional<int> map = Number(button->name().substr(0, 2));
    if (!map) return GiveUp("map button '" + button->name() + "' has no two-digit number");
    plan_.map = *map;
    if (!mapTapped_) {
        mapTapped_ = true;
        if (!Tap(std::string(kRaceMaps) + "/" + button->name())) return;
        // The panel may be open from an earlier pick: the tap is checked by the scene Play loads.
        Await(
            "map " + button->name() + " to open the statistics panel", [] { return Shown(kStatistics); }, 3);
        return;
    }
    // Reached on a later call than the map tap. Waiting for the scene that belongs to the planned
    // map also proves the right button was taken.
    if (!Tap(kMapPlay)) return;
    const std::string env = EnvSceneForMap(plan_.map);
    Await("Play on the maps to open " + env, [env] { return Engine::current()->activeSceneName() == env; });
}

// Handles only the pause and its end. One call presses the button and sets `paused_`; a later one
// checks the paused state and taps Resume.
void MenuDriver::OnRace() {
    Engine* engine = Engine::current();
    if (paused_) {
        // Paused: one panel, the right title, and not a sound.
        if (Shown(kOwnPausePanel))
            return GiveUp("the race's own pause panel opened beside the settings overlay");
        if (TextAt(kSettingsTitle) != "PAUSE")
            return GiveUp("the pause panel is titled \"" + TextAt(kSettingsTitle) + "\"");
        if (AudioListener::volume() != 0.0f) return GiveUp("the game is not silent while paused");
        paused_ = false;
        if (!Tap(kResume)) return;
        // All three must hold: the overlay is gone, time runs at full speed and the sound is back
        // at full volume.
        Await(
            "Resume to close the pause panel and start time again",
            [engine] {
                return !CanvasOn(kSettings) && engine->timeScale() == 1.0f && AudioListener::volume() == 1.0f;
            },
            3);
        return;
    }
    // The time scale must be 1 so the button is not pressed while something else has stopped or
    // slowed the game. If the button is hidden at the chosen time, the pause waits until it shows.
    if (!pauseDone_ && Now() >= pauseAt_ && CanvasOn(kPauseButtons) && Shown(kPauseBtn) &&
        engine->timeScale() == 1.0f) {
        // Marked before the tap, which keeps it to one pause per race.
        pauseDone_ = true;
        if (!Tap(kPauseBtn, 0.7)) return;
        Await(
            "the pause button to open the pause panel",
            [engine] { return CanvasOn(kSettings) && engine->timeScale() == 0.0f; }, 3);
        paused_ = true;
    }
}

// The first call records the race and leaves the results up for a moment; a later call taps Next.
void MenuDriver::OnResults() {
    if (!resultsRead_) {
        resultsRead_ = true;
        RaceOutcome out;
        out.race = plan_;
        // Map, laps and opponents are replaced with the values the game itself holds, so the
        // outcome tells what was raced even if it differs from the plan. The mode stays as
        // planned.
        out.race.map = MyGlobalValues::selectedMap;
        out.race.laps = MyGlobalValues::totalLaps;
        out.race.opponents = MyGlobalValues::totalAICars;
        out.vehicle = MyGlobalValues::selectedVehicle;
        out.finished = true;
        out.timeUp = MyGlobalValues::isTimeup;
        out.position = MyGlobalValues::positionStatus;
        out.timeSeconds = MyGlobalValues::playerInfo.playerTime;
        auto& store = SettingsStore::Current();
        // The change since the race scene was entered: 500 coins then and 650 now gives 150.
        out.coins = store.GetInt(VelmorGameSet::Keys::TotalCoins) - coins0_;
        out.diamonds = store.GetInt(VelmorGameSet::Keys::TotalDiamonds) - diamonds0_;
        outcomes_.push_back(out);
        // EnterScene reads this count: at 2 or more, the return to the maps leads on to the
        // vehicles, where it goes back to 0.
        ++racesSinceVehicles_;
        // Called after the outcome is stored, so a callback that looks at the driver finds this
        // race already in it.
        if (onRace) onRace(out);
        ThinkFor(1.0, 2.0);
        return;
    }
    if (!Tap(kNext)) return;
    // The map screen comes back with the header and the balance the race paid into.
    Await("Next to return to the maps with the header and the new balance", [] {
        // Read again at each check, so the header is compared with the balance as stored at that
        // moment, written as plain digits.
        const std::string coins =
            std::to_string(SettingsStore::Current().GetInt(VelmorGameSet::Keys::TotalCoins));
        return Engine::current()->activeSceneName() == "MapSelection" && CanvasOn(kHeader) &&
               TextAt(kHeaderCoins) == coins;
    });
}

}  // namespace velmor
