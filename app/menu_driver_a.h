// MenuDriverA: plays the older menus by itself, as a player would (see ScreenDriver): the
// privacy panel, the main menu (racing or parking, now and then straight to the level list),
// the garage (looking at cars, buying one when the wallet allows, now and then finding the
// shop when it does not, and playing an owned one), the level list (an open level, scrolled
// into view), the race (the AI driver has the wheel; now and then a pause and resume) and its
// earnings panel (now and then doubled), or the parking level (the parking driver parks it) and
// its panel, then back the way a player goes: Next, Home, Levels, Replay. Races and parking
// levels take turns. Offer panels are declined.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/parking_driver.h"
#include "app/screen_driver.h"
#include "platform/core/engine.h"

namespace velmor {

struct MenuDriverAOptions {
    int plays = 0;  // stop after this many races and parking levels; 0: until the run ends
    uint64_t seed = 1;
};

// One race or parking level the driver played.
struct PlayOutcome {
    bool parking = false;
    RaceOutcome race;  // a race: level, car, place and what its panel paid
    ParkingDrive park;
    int earned() const { return parking ? park.earned : race.earned; }
    std::string Line() const { return parking ? park.Line() : race.Line(); }
};

// A car bought in the garage.
struct Purchase {
    int car = 0;
    int price = 0;
    int wallet = 0;  // left after it
    std::string Line() const;
};

class MenuDriverA : public ScreenDriver {
public:
    // Adds the driver, the AI driver of the race car and the parking driver to the engine.
    static MenuDriverA& Install(platform::Engine& engine, const MenuDriverAOptions& options);

    const std::vector<PlayOutcome>& outcomes() const { return outcomes_; }
    const std::vector<Purchase>& purchases() const { return purchases_; }
    bool done() const override {
        return options_.plays > 0 && static_cast<int>(outcomes_.size()) >= options_.plays;
    }
    // Called once per race or parking level, when its panel has paid.
    std::function<void(const PlayOutcome&)> onPlay;
    // Called for every car bought.
    std::function<void(const Purchase&)> onPurchase;

private:
    void Configure(const MenuDriverAOptions& options);
    void EnterScene(const std::string& from, const std::string& scene) override;
    void Act(const std::string& scene) override;
    double SceneLimit(const std::string& scene) const override;
    bool Loading() const override;

    void OnSplash();
    void OnMainMenu();
    void OnGarage();
    void OnLevels();
    void OnRace();
    void OnEarnings();
    void OnParking();
    // Declines an offer panel that is up; true when it did (the press is on its way).
    bool DeclineOffer();
    // The wallet label of this screen shows the stored wallet; false (and stuck) otherwise.
    bool WalletShown(const std::string& label);
    void Record(const PlayOutcome& outcome);
    // Leaves by `button` for one of `scenes` (a scene loaded again counts).
    void LeaveBy(const std::string& button, std::vector<std::string> scenes);
    // A garage press on car `car`'s button, then a look at what it shows.
    void LookAtCar(int car);

    MenuDriverAOptions options_;
    std::vector<PlayOutcome> outcomes_;
    std::vector<Purchase> purchases_;

    // What the player knows and wants.
    bool wantParking_ = false;   // the next thing to play
    int lastModePicked_ = -1;    // 1 racing, 0 parking, -1 none yet
    std::map<int, int> prices_;  // car -> price, for cars seen locked
    std::map<int, bool> owned_;  // car -> owned, for cars seen
    // Levels a win has opened: [0] parking, [1] racing. The list must show them open.
    std::vector<int> opened_[2];
    int chosenCar_ = 0;
    int chosenLevel_ = 0;
    bool toMenu_ = false;  // on the way back to the main menu (to change the mode)

    // This visit of a screen.
    bool walletChecked_ = false;
    bool planned_ = false;
    std::vector<int> looks_;  // garage: cars to look at before the choice
    int target_ = -1;
    bool shopTried_ = false;
    int scrolls_ = 0;
    int wallet0_ = 0;
    double playStart_ = 0;  // game time the race or parking level came in
    bool checkedStart_ = false;
    bool pauseDone_ = false;
    double pauseAt_ = 0;
    bool paused_ = false;
    bool resultsRead_ = false;
    bool doubleTried_ = false;
    PlayOutcome pending_;
};

}  // namespace velmor
