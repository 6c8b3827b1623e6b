/*
 * Plays the game through its own menus, one small step per Act call. Each step reads what the
 * current screen shows, checks it against the stored wallet and the driver's earlier choices, then
 * makes a tap or drag and usually registers an Await for the effect. EnterScene clears the
 * per-visit flags, while the chosen car and level, known prices, opened levels and wanted mode
 * carry over between scenes. A round goes from main menu to garage to level list to race or
 * parking level, then to the result, which Record stores and which turns the preference to the
 * other mode. Anything that contradicts the expected state ends in GiveUp with a message naming
 * both sides.
 */
#include "app/menu_driver_a.h"

#include <algorithm>
#include <sstream>

#include "app/scenario_runner.h"
#include "parking/MyParkingPlayer.h"
#include "parking/ParkingGameManager.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_system.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace velmor {

using namespace platform;
using VelmorGameSet::MyGlobalValues;
using VelmorGameSet::ParkingGameManager;

namespace {

// Where the screens' buttons and read-outs are (the content's names).
constexpr const char* kPrivacyCanvas = "/PrivacyPolicy";
constexpr const char* kPrivacyAccept = "/PrivacyPolicy/Panel/Accept";
constexpr const char* kOffer = "/Offer/OfferPanel";
constexpr const char* kOfferClose = "/Offer/OfferPanel/Close";
constexpr const char* kLoadingPanel = "/Loading/LoadingPanel";
constexpr const char* kKeptLoading = "/MyLoading";
// Main menu.
constexpr const char* kMenuWallet = "/MenuCanvas/WalletBack/TotalEarning";
constexpr const char* kMenuRace = "/MenuCanvas/RaceBtn";
constexpr const char* kMenuParking = "/MenuCanvas/ParkingBtn";
constexpr const char* kMenuLevels = "/MenuCanvas/LevelsBtn";
// Garage.
constexpr const char* kCars = "/cars";
constexpr const char* kGarageWallet = "/GarageCanvas/WalletBack/TotalEarning";
constexpr const char* kGaragePlay = "/GarageCanvas/PlayBtn";
constexpr const char* kGarageBuy = "/GarageCanvas/BuyBtn";
constexpr const char* kGaragePrice = "/GarageCanvas/BuyBtn/Price";
constexpr const char* kGarageBack = "/GarageCanvas/BackBtn";
constexpr const char* kShopPanel = "/Shop/ShopPanel";
constexpr const char* kShopClose = "/Shop/ShopPanel/Close";
// Level list.
constexpr const char* kLevelsWallet = "/LevelCanvas/TotalEarning";
// This path and the next serve two purposes: OnLevels uses their visibility to tell which mode is
// listed, and appends "/Viewport" and "/Viewport/Content" to them to find the drag area and the
// cards.
constexpr const char* kRacingList = "/LevelCanvas/RacingLevels";
constexpr const char* kParkingList = "/LevelCanvas/ParkingLevels";
constexpr const char* kLevelsBack = "/LevelCanvas/BackBtn";
// Race.
constexpr const char* kRaceButtons = "/RaceUI/UiBtnsCanvas";
constexpr const char* kRacePause = "/RaceUI/UiBtnsCanvas/PauseBtn";
constexpr const char* kRacePausePanel = "/RaceUI/PauseCanvas/PausePanel";
constexpr const char* kRaceResume = "/RaceUI/PauseCanvas/PausePanel/ResumeBtn";
// Earnings panel.
constexpr const char* kEarnTitle = "/EarningsCanvas/Panel/Title";
constexpr const char* kEarnTotal = "/EarningsCanvas/Panel/TotalRow/Value";
constexpr const char* kEarnNext = "/EarningsCanvas/Panel/NextBtn";
constexpr const char* kEarnHome = "/EarningsCanvas/Panel/HomeBtn";
constexpr const char* kEarnRestart = "/EarningsCanvas/Panel/RestartBtn";
constexpr const char* kEarnDouble = "/EarningsCanvas/Panel/DoubleCashBtn";
// Parking.
constexpr const char* kParkPause = "/ParkingUI/HUDCanvas/PauseBtn";
constexpr const char* kParkPausePanel = "/ParkingUI/PauseCanvas/PausePanel";
constexpr const char* kParkResume = "/ParkingUI/PauseCanvas/PausePanel/ResumeBtn";
constexpr const char* kParkPanel = "/ParkingUI/GameoverCanvas/GameoverPanel";
constexpr const char* kParkTitle = "/ParkingUI/GameoverCanvas/GameoverPanel/Title";
constexpr const char* kParkNext = "/ParkingUI/GameoverCanvas/GameoverPanel/NextBtn";
constexpr const char* kParkReplay = "/ParkingUI/GameoverCanvas/GameoverPanel/ReplayBtn";
constexpr const char* kParkHome = "/ParkingUI/GameoverCanvas/GameoverPanel/HomeBtn";
constexpr const char* kParkLevels = "/ParkingUI/GameoverCanvas/GameoverPanel/LevelsBtn";
constexpr const char* kParkPlayers = "/players";

// A race runs long past its laps only when stuck; a parking level gives up long before this.
constexpr double kParkingSeconds = 150.0;

// Reads the stored balance, not a label, so that the screens' read-outs can be checked against it.
int Wallet() {
    return SettingsStore::Current().GetInt(VelmorGameSet::Keys::TotalEarning);
}

// Car numbers start at 0 and match the child order under kCars: car 2 has
// "/GarageCanvas/CarButtons/Car2Btn" and is the third child. LookAtCar relies on the two agreeing.
std::string CarButton(int car) {
    return "/GarageCanvas/CarButtons/Car" + std::to_string(car) + "Btn";
}

// True at normal speed alone: without an engine, or at any scale other than exactly 1, it is
// false. It is therefore not the opposite of "paused", which the pause checks test as a scale of
// 0.
bool TimeRuns() {
    Engine* engine = Engine::current();
    return engine && engine->timeScale() == 1.0f;
}

}  // namespace

// The wallet here is the balance left after paying: car 2 bought for 3500 out of 5000 gives
// "garage buy car=2 price=3500 wallet=1500".
std::string Purchase::Line() const {
    std::ostringstream o;
    o << "garage buy car=" << car << " price=" << price << " wallet=" << wallet;
    return o.str();
}

// The race and parking drivers go in as well because OnRace and OnParking here only check, pause
// and resume; neither one steers.
MenuDriverA& MenuDriverA::Install(Engine& engine, const MenuDriverAOptions& options) {
    InstallAutoplayDriver(engine);
    InstallParkingDriver(engine);
    MenuDriverA& driver = engine.System<MenuDriverA>();
    driver.Configure(options);
    return driver;
}

// Seeding happens here, before the first step, so the draws for cars, levels, pauses and exits
// follow from the seed in the options.
void MenuDriverA::Configure(const MenuDriverAOptions& options) {
    options_ = options;
    Seed(options.seed);
    owned_[0] = true;  // the garage gives everyone the first car
}

// A race's allowance grows with its laps, and a lap count of 0 is treated as 1. With 3 laps it is
// three times kRaceSecondsPerLap plus 60 seconds.
double MenuDriverA::SceneLimit(const std::string& scene) const {
    if (scene == "Racing") return kRaceSecondsPerLap * std::max(MyGlobalValues::totalLaps, 1) + 60.0;
    if (scene == "Parking") return kParkingSeconds;
    return kScreenTimeout;
}

// Adds this menu set's two loading screens to whatever the base class already counts as loading.
bool MenuDriverA::Loading() const {
    return Shown(kLoadingPanel) || CanvasOn(kKeptLoading) || ScreenDriver::Loading();
}

// Runs for a reload of the same scene too, so a replayed level starts with fresh flags. toMenu_,
// wantParking_, chosenCar_ and chosenLevel_ are deliberately not reset: they carry a decision from
// one scene to the next.
void MenuDriverA::EnterScene(const std::string& /*from*/, const std::string& scene) {
    walletChecked_ = false;
    planned_ = false;
    looks_.clear();
    target_ = -1;
    shopTried_ = false;
    scrolls_ = 0;
    checkedStart_ = false;
    resultsRead_ = false;
    doubleTried_ = false;
    paused_ = false;
    if (scene == "Racing" || scene == "Parking") {
        // Taken when play starts and left alone on entering Earnings, so the results screen can
        // measure what the whole race paid. Reading it any later could miss coins already
        // credited.
        wallet0_ = Wallet();
        Engine* engine = Engine::current();
        // On the engine's clock, for the duration reported after a parking level. pauseAt_ below
        // is on Now() instead, so the two should not be compared.
        playStart_ = engine ? engine->time() : 0.0;
        // A pause in some of them, while the car is under way.
        pauseDone_ = Draw(0, 1) >= 0.35;
        pauseAt_ = Now() + (scene == "Racing" ? Draw(15, 30) : Draw(2, 5));
    }
}

// A scene name not listed here gets no action, and the step simply ends.
void MenuDriverA::Act(const std::string& scene) {
    if (scene == "SplashA")
        OnSplash();
    else if (scene == "MainMenu")
        OnMainMenu();
    else if (scene == "Garage")
        OnGarage();
    else if (scene == "LevelSelection")
        OnLevels();
    else if (scene == "Racing")
        OnRace();
    else if (scene == "Earnings")
        OnEarnings();
    else if (scene == "Parking")
        OnParking();
}

// Returns true whenever the offer was up, even if the tap on Close failed. The caller must then
// end its step, since the offer lies over the buttons it wanted; a later step looks again.
bool MenuDriverA::DeclineOffer() {
    if (!Shown(kOffer)) return false;
    if (Tap(kOfferClose))
        Await(
            "No thanks to close the offer", [] { return !Shown(kOffer); }, 3);
    return true;
}

// Marks the check as done before comparing, so it runs once per visit. The label must match the
// stored number digit for digit: with 1500 stored, "1,500" would count as a mismatch.
bool MenuDriverA::WalletShown(const std::string& label) {
    walletChecked_ = true;
    const std::string stored = std::to_string(Wallet());
    if (TextAt(label) == stored) return true;
    GiveUp("the wallet at " + label + " reads \"" + TextAt(label) + "\" while " + stored + " is stored");
    return false;
}

// Taps a button and waits until one of the given scenes has been entered. The scene names are
// copied into the wait because the argument is gone once this call returns.
void MenuDriverA::LeaveBy(const std::string& button, std::vector<std::string> scenes) {
    // The count is taken before the tap so that the wait needs a new entry, not just a matching
    // name. Replaying a parking level goes from Parking to Parking, where the name alone would be
    // satisfied at once.
    const int before = scenesEntered();
    if (!Tap(button)) return;
    std::string names;
    for (const std::string& s : scenes) names += (names.empty() ? "" : " or ") + s;
    Await(button + " to open " + names, [this, before, scenes] {
        return scenesEntered() > before &&
               std::find(scenes.begin(), scenes.end(), Engine::current()->activeSceneName()) != scenes.end();
    });
}

// Flips the preference: after a parking level a race is wanted, and the other way round. The main
// menu and level list act on it; Next, Replay and Restart do not, so the same mode can still be
// played several times running.
void MenuDriverA::Record(const PlayOutcome& outcome) {
    outcomes_.push_back(outcome);
    wantParking_ = !outcome.parking;
    if (onPlay) onPlay(outcome);
}

// The panel's absence is normal here: the step then does nothing and leaves the scene change to
// the splash itself.
void MenuDriverA::OnSplash() {
    if (!CanvasOn(kPrivacyCanvas)) return;  // the splash hands over by itself
    if (!Tap(kPrivacyAccept)) return;
    Await(
        "Accept to close the privacy panel", [] { return !CanvasOn(kPrivacyCanvas); }, 5);
}

void MenuDriverA::OnMainMenu() {
    if (DeclineOffer()) return;
    if (!walletChecked_ && !WalletShown(kMenuWallet)) return;
    // Reaching the menu ends the trip back that OnLevels started. Left set, it would make the
    // garage turn straight round again.
    toMenu_ = false;
    // 0 is parking and 1 is racing, the same numbering as the index into opened_.
    const int mode = wantParking_ ? 0 : 1;
    // The level list remembers the mode picked last: a player who wants it again may go there
    // straight, with the car of last time.
    if (lastModePicked_ == mode && Draw(0, 1) < 0.25) return LeaveBy(kMenuLevels, {"LevelSelection"});
    lastModePicked_ = mode;
    LeaveBy(mode == 1 ? kMenuRace : kMenuParking, {"Garage"});
}

// Done when the wanted car is the one active child under kCars, so the next garage step reads
// Play, Buy and the price for the right car.
void MenuDriverA::LookAtCar(int car) {
    if (!Tap(CarButton(car))) return;
    Await(
        "the button of car " + std::to_string(car) + " to show it",
        [car] { return OneActiveChild(kCars) == car; }, 3);
}

// Each step deals with whatever car is on show, in a fixed order: close pop-ups, record owner and
// price, buy if affordable, otherwise move to another car, and press Play last. Steps repeat until
// an owned car is shown with nothing left to look at or buy.
void MenuDriverA::OnGarage() {
    if (DeclineOffer()) return;
    if (Shown(kShopPanel)) {
        if (Tap(kShopClose))
            Await(
                "Close to leave the shop", [] { return !Shown(kShopPanel); }, 3);
        return;
    }
    if (!walletChecked_ && !WalletShown(kGarageWallet)) return;
    // Only passing through: the level list of the other mode was wanted, and the way there leads
    // over the main menu. This comes before any browsing or buying.
    if (toMenu_) return LeaveBy(kGarageBack, {"MainMenu"});

    Node* cars = At(kCars);
    const int count = cars ? cars->childCount() : 0;
    const int shown = OneActiveChild(kCars);
    if (count == 0 || shown < 0) return GiveUp("not exactly one car is shown");
    const bool play = Shown(kGaragePlay), buy = Shown(kGarageBuy);
    if (play == buy)
        return GiveUp("car " + std::to_string(shown) + " shows " +
                      (play ? "both Play and Buy" : "neither Play nor Buy"));
    // Ownership is read off the screen: Play means owned, Buy means not. After a purchase this
    // line turns the car's entry to true on the next step.
    owned_[shown] = play;
    if (buy) {
        const std::optional<int> price = Number(TextAt(kGaragePrice));
        if (!price || *price < 0)
            return GiveUp("car " + std::to_string(shown) + " has the price \"" + TextAt(kGaragePrice) + "\"");
        prices_[shown] = *price;
    }
    if (!planned_) {
        planned_ = true;
        // A look at every car not seen yet (a new player browses them all), and now and then
        // at one more. Taken from the back.
        if (DrawInt(0, 2) == 0) looks_.push_back(DrawInt(0, count - 1));
        // owned_.count asks whether the car has been seen, not whether it is owned. Pushing from
        // the highest number down makes the lowest come off first: with 4 cars and only car 0
        // known, the list gets 3, 2, 1 and is visited as 1, 2, 3. An extra look drawn above was
        // pushed earlier, so it comes last.
        for (int car = count - 1; car >= 0; --car)
            if (!owned_.count(car)) looks_.push_back(car);
    }
    const int wallet = Wallet();

    if (buy) {
        const int price = prices_[shown];
        if (price <= wallet) {
            if (!Tap(kGarageBuy)) return;
            // Holds the balance expected after paying, which the wait below compares with both the
            // store and the label. From 5000 with a price of 3500, both must come to 1500, with
            // Play in place of Buy.
            const Purchase p{shown, price, wallet - price};
            purchases_.push_back(p);
            if (onPurchase) onPurchase(p);
            Await("Buy to take " + std::to_string(price) + " for car " + std::to_string(shown), [p] {
                const std::string left = std::to_string(p.wallet);
                return Shown(kGaragePlay) && !Shown(kGarageBuy) && Wallet() == p.wallet &&
                       TextAt(kGarageWallet) == left;
            });
            return;
        }
        // Short of it: now and then the player presses Buy anyway and finds the shop.
        if (!shopTried_ && Draw(0, 1) < 0.2) {
            // Set before the tap, so this is tried at most once per visit. When the shop opens,
            // the next step closes it at the top of this method.
            shopTried_ = true;
            if (!Tap(kGarageBuy)) return;
            Await(
                "Buy without the coins to open the shop and keep the wallet",
                [wallet] { return Shown(kShopPanel) && Wallet() == wallet; }, 3);
            return;
        }
    }
    // One car per step. If the car taken off is already on show there is nothing to tap, and the
    // step goes on to the choices below.
    if (!looks_.empty()) {
        const int car = looks_.back();
        looks_.pop_back();
        if (car != shown) return LookAtCar(car);
    }
    // A car the wallet reaches is the one to look at (and buy).
    int cheapest = -1;
    // Prices stay listed after a purchase, so owned_ has to rule those cars out. Each car in
    // prices_ already has an entry in owned_, since the step that stores a price sets ownership
    // first. Of equal prices the lowest car number wins, as the comparison is strict.
    for (const auto& [car, price] : prices_)
        if (!owned_[car] && price <= wallet && (cheapest < 0 || price < prices_[cheapest])) cheapest = car;
    if (cheapest >= 0 && cheapest != shown) return LookAtCar(cheapest);
    if (buy) {
        // Back to one of the player's own cars.
        std::vector<int> own;
        // A car that can't be afforded can't be played either, so the choice falls on the owned
        // ones. Configure's entry for car 0 puts at least that car in the list, as long as the
        // garage shows Play for it.
        for (const auto& [car, isOwned] : owned_)
            if (isOwned) own.push_back(car);
        return LookAtCar(own[static_cast<size_t>(DrawInt(0, static_cast<int>(own.size()) - 1))]);
    }
    // Remembered because both kinds of play check on their first step that this is the car they
    // were given. It also stays valid when the main menu skips the garage.
    chosenCar_ = shown;
    LeaveBy(kGaragePlay, {"LevelSelection"});
}

// Checks that the list of the wanted mode is open, picks one unlocked card per visit, and drags
// the row over as many steps as it takes until that card can be tapped.
void MenuDriverA::OnLevels() {
    if (!walletChecked_ && !WalletShown(kLevelsWallet)) return;
    const bool racing = Shown(kRacingList), parking = Shown(kParkingList);
    if (racing == parking) return GiveUp(racing ? "both level lists are shown" : "no level list is shown");
    // The other list is wanted: back to the main menu, through the garage.
    if (toMenu_ || parking != wantParking_) {
        // Sends the garage on to the main menu, where the wanted mode can be picked. After a
        // parking win left by the Levels button, for instance, a race is wanted but the parking
        // list is shown.
        toMenu_ = true;
        return LeaveBy(kLevelsBack, {"Garage"});
    }
    const std::string list = racing ? kRacingList : kParkingList;
    const std::string content = list + "/Viewport/Content";
    Node* cards = At(content);
    if (!cards || cards->childCount() == 0) return GiveUp("no level cards in " + content);
    // The target is drawn once per visit. Drawing again on each step would change the card in the
    // middle of scrolling towards it.
    if (!planned_) {
        planned_ = true;
        // Open cards: no lock, or the lock hidden. Half the time the newest, else any of them.
        std::vector<int> open;
        for (int i = 0; i < cards->childCount(); ++i) {
            Node* lock = cards->GetChild(i)->Find("Lock");
            if (!lock || !lock->activeSelf()) open.push_back(i);
        }
        if (open.empty()) return GiveUp("every level of " + list + " is locked");
        // Checks earlier wins against the locks. The entries are card positions, and one past the
        // last card is skipped, as a win on the final level opens nothing further.
        for (int level : opened_[racing ? 1 : 0])
            if (level < cards->childCount() && std::find(open.begin(), open.end(), level) == open.end())
                return GiveUp("level " + std::to_string(level) + " of " + list +
                              " is locked after a win opened it");
        target_ = Draw(0, 1) < 0.5 ? open.back()
                                   : open[static_cast<size_t>(DrawInt(0, static_cast<int>(open.size()) - 1))];
    }
    Node* card = cards->GetChild(target_);
    // target_ is a position in the row, while the level number comes from the card's name. The
    // name is used for the button's path and for the number that the play scene must later report.
    const std::optional<int> level = Number(card->name());
    if (!level) return GiveUp("the level card '" + card->name() + "' is not named by its number");
    const std::string button = content + "/" + card->name() + "/Button";
    // Allows eight drags per visit; a ninth attempt gives up instead of scrolling for ever.
    if (!Touchable(button)) {
        // Out of the view: drag the row towards it.
        if (++scrolls_ > 8) return GiveUp("level card " + card->name() + " stays out of view");
        UiSystem* ui = UiSystem::Ensure();
        Node* view = At(list + "/Viewport");
        if (!ui || !view) return GiveUp("the level list " + list + " has no view");
        const std::optional<UiRect> viewRect = ui->ScreenRectOf(view), cardRect = ui->ScreenRectOf(card);
        if (!viewRect.has_value() || !cardRect.has_value())
            return GiveUp("the level list " + list + " is not laid out");
        const UiRect v = *viewRect, c = *cardRect;
        // The rectangles are in screen pixels, while the drag is given in units of the reference
        // width. The max avoids dividing by zero when the screen has no width yet.
        const float toRef =
            ScenarioRunner::kReferenceWidth / static_cast<float>(std::max(Application::screenWidth(), 1));
        const float reach = v.width * 0.8f * toRef;
        // Moves the row by the distance that would centre the card, up to 80% of the view so the
        // finger stays inside it. With a scale of 1, a view 1000 wide centred at 960 and a card at
        // 2200, the distance of -1240 becomes -800: a drag to the left that brings in cards from
        // the right.
        const float dx = std::clamp((v.center().x - c.center().x) * toRef, -reach, reach);
        Log("Autoplay: dragging " + list + " by " + std::to_string(static_cast<int>(dx)) + " towards level " +
            card->name());
        Drag(list + "/Viewport", Vec2(dx, 0), 0.6);
        ThinkFor(1.0, 1.5);  // the row coasts a moment after the finger lifts
        return;
    }
    chosenLevel_ = *level;
    LeaveBy(button, {racing ? "Racing" : "Parking"});
}

void MenuDriverA::OnRace() {
    Engine* engine = Engine::current();
    // Once per race, confirms that the level and car picked in the menus arrived here. A restart
    // keeps both choices, so the check holds there as well.
    if (!checkedStart_) {
        checkedStart_ = true;
        if (MyGlobalValues::selectedMap != chosenLevel_)
            return GiveUp("the race is level " + std::to_string(MyGlobalValues::selectedMap) +
                          ", not the level " + std::to_string(chosenLevel_) + " chosen");
        if (MyGlobalValues::selectedVehicle != chosenCar_)
            return GiveUp("the race car is " + std::to_string(MyGlobalValues::selectedVehicle) +
                          ", not the car " + std::to_string(chosenCar_) + " chosen in the garage");
    }
    // An earlier step asked for the pause and set this flag, so time must be stopped behind the
    // panel by now; anything else is reported.
    if (paused_) {
        if (!TimeRuns() && Shown(kRacePausePanel)) {
            paused_ = false;
            if (!Tap(kRaceResume)) return;
            Await(
                "Resume to close the pause panel and start time again",
                [] { return !Shown(kRacePausePanel) && TimeRuns(); }, 3);
            return;
        }
        return GiveUp("the race is not paused behind its pause panel");
    }
    // Waits for running time and a visible button besides the drawn moment, so a pause falling due
    // too early is put off, not lost. The flag is set before the tap, which limits it to one try
    // per race.
    if (!pauseDone_ && Now() >= pauseAt_ && CanvasOn(kRaceButtons) && Shown(kRacePause) && TimeRuns()) {
        pauseDone_ = true;
        if (!Tap(kRacePause, 0.7)) return;
        Await(
            "the pause button to open the pause panel and stop time",
            [engine] { return Shown(kRacePausePanel) && engine->timeScale() == 0.0f; }, 3);
        paused_ = true;
    }
}

// Works in stages over several steps: read and check the panel, perhaps double the cash, then
// record the race and leave. The outcome waits in pending_ because doubling changes what was
// earned.
void MenuDriverA::OnEarnings() {
    if (!resultsRead_) {
        resultsRead_ = true;
        const std::string title = TextAt(kEarnTitle);
        if (title != "WINNER" && title != "TRY AGAIN" && title != "TIME'S UP")
            return GiveUp("the earnings panel is titled \"" + title + "\"");
        const bool won = title == "WINNER";
        if (Shown(kEarnNext) != won)
            return GiveUp(std::string("Next is ") + (won ? "hidden" : "shown") + " under \"" + title + "\"");
        const std::optional<int> total = Number(TextAt(kEarnTotal));
        if (!total) return GiveUp("the earnings total reads \"" + TextAt(kEarnTotal) + "\"");
        // The figure must equal the coins gained since the race began: starting at 1200 and now at
        // 1500, the panel has to read 300. This must come before doubling, which changes both.
        if (Wallet() - wallet0_ != *total)
            return GiveUp("the earnings panel shows " + std::to_string(*total) +
                          " while the wallet grew by " + std::to_string(Wallet() - wallet0_));
        RaceOutcome& r = pending_.race;
        r = RaceOutcome{};
        pending_.parking = false;
        r.race.map = MyGlobalValues::selectedMap;
        r.race.laps = MyGlobalValues::totalLaps;
        r.race.opponents = MyGlobalValues::totalAICars;
        r.race.mode = MyGlobalValues::selectedMode;
        r.vehicle = MyGlobalValues::selectedVehicle;
        r.finished = true;
        r.timeUp = MyGlobalValues::isTimeup;
        r.position = MyGlobalValues::positionStatus;
        r.timeSeconds = MyGlobalValues::playerInfo.playerTime;
        r.earnings = true;
        r.won = won;
        // A win opens the next racing level.
        if (won) opened_[1].push_back(r.race.map + 1);
        ThinkFor(1.0, 2.0);
        return;
    }
    if (!doubleTried_) {
        doubleTried_ = true;
        // Now and then the double: the panel shows twice its figure and the wallet has it.
        const std::optional<int> total = Number(TextAt(kEarnTotal));
        if (total && Shown(kEarnDouble) && Draw(0, 1) < 0.4) {
            if (!Tap(kEarnDouble)) return;
            // Growth is still counted from the start of the race. With 300 shown and 1200 at the
            // start, the panel must read 600 and the wallet 1800, and the button must be gone.
            const int want = 2 * *total, from = wallet0_;
            Await(
                "double cash to show and pay " + std::to_string(want),
                [want, from] {
                    return TextAt(kEarnTotal) == std::to_string(want) && Wallet() - from == want &&
                           !Shown(kEarnDouble);
                },
                3);
            return;
        }
    }
    // Read again here, not taken from the earlier check, so that a doubled payout is included.
    pending_.race.earned = Wallet() - wallet0_;
    const bool won = pending_.race.won;
    Record(pending_);
    // With the plays asked for completed, the driver stays on this panel and does not start
    // another.
    if (done()) return;
    const double r = Draw(0, 1);
    if (won) return r < 0.5 ? LeaveBy(kEarnNext, {"LevelSelection"}) : LeaveBy(kEarnHome, {"MainMenu"});
    // A lost race: now and then straight again.
    if (r < 0.3) return LeaveBy(kEarnRestart, {"Racing"});
    LeaveBy(kEarnHome, {"MainMenu"});
}

// Covers both the level and its result, since the game-over panel belongs to the same scene. While
// that panel is hidden the step deals with pausing; once it is up, one step records the result and
// a later one leaves.
void MenuDriverA::OnParking() {
    ParkingGameManager* manager = ParkingGameManager::Instance.get();
    Engine* engine = Engine::current();
    if (!manager) return GiveUp("the parking scene has no manager");
    if (!checkedStart_) {
        checkedStart_ = true;
        if (manager->currentLevel() != chosenLevel_)
            return GiveUp("the parking level is " + std::to_string(manager->currentLevel()) +
                          ", not the level " + std::to_string(chosenLevel_) + " chosen");
        const int car = OneActiveChild(kParkPlayers);
        if (car != chosenCar_)
            return GiveUp("the parking car is " + std::to_string(car) + ", not the car " +
                          std::to_string(chosenCar_) + " chosen in the garage");
    }
    if (!Shown(kParkPanel)) {
        if (paused_) {
            if (TimeRuns() || !Shown(kParkPausePanel))
                return GiveUp("the parking level is not paused behind its pause panel");
            paused_ = false;
            if (!Tap(kParkResume)) return;
            Await(
                "Resume to close the pause panel and start time again",
                [] { return !Shown(kParkPausePanel) && TimeRuns(); }, 3);
            return;
        }
        // The outcome must still be Playing, so no pause is tried in the gap between the level's
        // end and its panel appearing.
        if (!pauseDone_ && Now() >= pauseAt_ && manager->outcome() == ParkingGameManager::Outcome::Playing &&
            Shown(kParkPause) && TimeRuns()) {
            pauseDone_ = true;
            if (!Tap(kParkPause, 0.7)) return;
            Await(
                "the pause button to open the pause panel and stop time",
                [engine] { return Shown(kParkPausePanel) && engine->timeScale() == 0.0f; }, 3);
            paused_ = true;
        }
        return;
    }
    const bool won = manager->outcome() == ParkingGameManager::Outcome::Won;
    if (!resultsRead_) {
        resultsRead_ = true;
        const bool lost = manager->outcome() == ParkingGameManager::Outcome::Lost;
        const std::string title = TextAt(kParkTitle);
        if (!won && !lost) return GiveUp("the parking panel is up while the level is still played");
        if (title != (won ? "LEVEL WIN" : "TRY AGAIN"))
            return GiveUp("the parking panel is titled \"" + title + "\" after a " + (won ? "win" : "loss"));
        if (!won && Shown(kParkNext)) return GiveUp("Next is shown after a lost parking level");
        PlayOutcome out;
        out.parking = true;
        ParkingDrive& d = out.park;
        d.level = manager->currentLevel();
        d.levels = manager->totalLvlsCount;
        d.vehicle = chosenCar_;
        d.won = won;
        d.lost = lost;
        // Hits come from the player's car when it has the component, otherwise from the manager's
        // own counter.
        Node* car = manager->player.get();
        auto* player = car ? car->GetComponent<VelmorGameSet::MyParkingPlayer>() : nullptr;
        d.hits = player ? player->hits() : manager->failCounter;
        d.seconds = engine->time() - playStart_;
        d.earned = Wallet() - wallet0_;
        // Levels count from 0, as do the cards. Winning level 4 notes 5, and the next look at the
        // parking list expects that card to be unlocked.
        if (won) opened_[0].push_back(d.level + 1);
        // Recorded at once, unlike a race, because no step here changes the payout afterwards.
        Record(out);
        ThinkFor(1.0, 2.0);
        return;
    }
    if (done()) return;
    const double r = Draw(0, 1);
    if (won) {
        if (r < 0.3 && Shown(kParkNext)) {
            // The next level, or the list after the last one.
            if (manager->currentLevel() + 1 < manager->totalLvlsCount)
                chosenLevel_ = manager->currentLevel() + 1;
            // chosenLevel_ has to move on before the reload, or the first check there would report
            // the wrong level. With 10 levels, Next after level 4 expects 5; after level 9 it
            // stays as it was and the level list may open instead. Both scenes are therefore
            // accepted.
            return LeaveBy(kParkNext, {"Parking", "LevelSelection"});
        }
        // The same draw is used again: with Next on show, Home gets 0.3 to 0.7 and Levels the
        // rest. If Next is hidden, Home takes everything below 0.7.
        return r < 0.7 ? LeaveBy(kParkHome, {"MainMenu"}) : LeaveBy(kParkLevels, {"LevelSelection"});
    }
    // Replay leaves chosenLevel_ alone, so the reloaded scene is checked against the same level.
    if (r < 0.5) return LeaveBy(kParkReplay, {"Parking"});
    LeaveBy(kParkHome, {"MainMenu"});
}

}  // namespace velmor
