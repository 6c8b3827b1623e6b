/*
 * Builds the results screen in one pass when it starts, then offers two ways out. OnStart settles
 * the player's place first, because the payout, the player's row and the split between recorded
 * and drawn rows depend on it. Rows are filled from the top: recorded opponents ahead of the
 * player, then the player and the drawn opponents, with the player last on time-up. The race's
 * outcome comes from MyGlobalValues; the counters, the player's name and the best time come from
 * the settings store. A missing label, bar or record leaves a gap on the screen and does not stop
 * the rest.
 */
#include "results/MyGameoverManager.h"

#include <algorithm>

#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_image.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using platform::LogWarning;
using platform::Node;
using platform::UiText;

namespace {
// One step comes off for first place too: places 1, 2 and 6 pay 900, 800 and 400.
constexpr int kFirstPlacePayout = 1000;
constexpr int kPayoutStep = 100;
constexpr int kDiamondBonus = 10;
const platform::Color kPlayerRowColor{0, 1, 1, 1};  // cyan
}  // namespace

void MyGameoverManager::SetTime(UiText* timerText, int timeValue) {
    if (!timerText) {
        LogWarning("MyGameoverManager: no text label to write the time " + ClockText(timeValue) + " into");
        return;
    }
    timerText->text = ClockText(timeValue);
}

void MyGameoverManager::OnStart() {
    platform::Time::SetTimeScale(1.0f);
    if (auto* ads = VelmorPkg::PkgManager::Instance.get()) ads->ShowIntrstitial();

    // A negative count is taken as no opponents, so there is at least one racer and the range
    // 1..racers used for clamping is never empty.
    const int opponents = std::max(MyGlobalValues::totalAICars, 0);
    const int racers = opponents + 1;
    const bool timeUp = MyGlobalValues::isTimeup;
    const auto& finishers = MyGlobalValues::aiPlayerInfo;

    // The player's place. On time-up the player did not finish and ranks last.
    int place = MyGlobalValues::positionStatus;
    if (timeUp) {
        place = racers;
    } else if (place < 1 || place > racers) {
        LogWarning("MyGameoverManager: finishing place " + std::to_string(place) + " is outside 1.." +
                   std::to_string(racers) + "; showing the nearest");
        // The place becomes a payout and a row index below, so it has to be in range: with 6
        // racers, 0 becomes 1 and 9 becomes 6.
        place = std::clamp(place, 1, racers);
    }

    auto& store = platform::SettingsStore::Current();
    const int coins = AddToCounter(Keys::TotalCoins, kFirstPlacePayout - kPayoutStep * place);
    if (auto* t = totalCoinsText.get()) t->text = std::to_string(coins);
    // The diamonds do not depend on the place and are added on time-up too.
    AddToCounter(Keys::TotalDiamonds, kDiamondBonus);

    if (static_cast<int>(rankBars.size()) < racers)
        LogWarning("MyGameoverManager: " + std::to_string(rankBars.size()) + " rank bars for " +
                   std::to_string(racers) + " racers; the missing rows are left out");
    for (int i = 0; i < racers; ++i)
        if (Node* row = Row(i)) row->SetActive(true);

    if (auto* header = MyHeaderManager::Instance.get()) header->HandleHeaderCanvas(false);

    SetTime(bestTimeText.get(), store.GetInt(Keys::BestTime));
    if (auto* t = playerRankText.get()) t->text = timeUp ? kTimeUpText : OrdinalText(place);

    // Rows of the opponents that finished ahead of the player, with their own records.
    const int ahead = timeUp ? std::min(MyGlobalValues::positionStatus, opponents) : place - 1;
    // On time-up positionStatus is read as the number of opponents that finished, not as a place.
    // With 5 opponents and a value of 2, rows 0 and 1 take records, rows 2 to 4 are drawn and row
    // 5 is the player's.
    if (static_cast<int>(finishers.size()) < ahead)
        LogWarning("MyGameoverManager: " + std::to_string(finishers.size()) + " finish records for " +
                   std::to_string(ahead) + " opponents ahead; their rows keep the content's text");
    // Record i goes to row i, so the records must be in finishing order.
    for (int i = 0; i < ahead && i < static_cast<int>(finishers.size()); ++i)
        FillRow(i, finishers[i].playerName, finishers[i].playerCarName, ClockText(finishers[i].playerTime));

    const std::string playerName = store.GetString(Keys::PlayerName);
    if (timeUp) {
        // Nobody else finished in time: drawn names without times, the player last.
        for (int j = ahead; j < opponents; ++j) FillDrawnRow(j, kNoTimeText);
        FillRow(opponents, playerName, kNoTimeText, kNoTimeText);
        MarkPlayerRow(opponents);
        return;
    }

    const auto& player = MyGlobalValues::playerInfo;
    // Places count from 1 and rows from 0. The rows below add their own index to the player's
    // time: place 3 of 6 at 95 s gives rows 3, 4 and 5 the times 01:38, 01:39 and 01:40.
    FillRow(place - 1, playerName, player.playerCarName, ClockText(player.playerTime));
    MarkPlayerRow(place - 1);
    // The rows below the player are made up: drawn names, a second more per row.
    for (int j = place; j <= opponents; ++j) FillDrawnRow(j, ClockText(player.playerTime + j));
}

void MyGameoverManager::Replay() {
    if (auto* ads = VelmorPkg::PkgManager::Instance.get()) ads->ShowIntrstitial();
    LoadScene(MyGlobalValues::currentSceneName);
}

void MyGameoverManager::Next() {
    LoadScene("MapSelection");
}

// Goes through the loading screen when there is one, else straight to the engine; with neither,
// nothing is loaded.
void MyGameoverManager::LoadScene(const std::string& sceneName) {
    if (sceneName.empty()) {
        LogWarning("MyGameoverManager: no scene name to load");
        return;
    }
    if (auto* loading = MyLoading::Instance.get())
        loading->ShowLoading(sceneName);
    else if (platform::Engine* engine = platform::Engine::current())
        engine->LoadSceneAsync(sceneName);
}

// Gives null for an index without a bar, so callers test the result and skip the row.
Node* MyGameoverManager::Row(int index) const {
    if (index < 0 || index >= static_cast<int>(rankBars.size())) return nullptr;
    return rankBars[index].get();
}

// The row must not be null, as it is used at once; a missing label is logged and returned as null.
UiText* MyGameoverManager::RowText(Node* row, const char* childName) const {
    Node* child = row->Find(childName);
    UiText* text = child ? child->GetComponent<UiText>() : nullptr;
    if (!text)
        LogWarning("MyGameoverManager: rank bar '" + row->name() + "' has no text '" + childName + "'");
    return text;
}

void MyGameoverManager::FillRow(int index, const std::string& name, const std::string& vehicle,
                                const std::string& time) {
    Node* row = Row(index);
    if (!row) return;  // already reported with the rank bar count
    // Each label is looked up on its own, so one missing text does not hold back the others.
    if (auto* t = RowText(row, "PlayerNameText")) t->text = name;
    if (auto* t = RowText(row, "PlayerVehicleText")) t->text = vehicle;
    if (auto* t = RowText(row, "TotalTimeText")) t->text = time;
}

void MyGameoverManager::FillDrawnRow(int index, const std::string& time) {
    Node* row = Row(index);
    if (!row) return;
    // Drawn from the row's own index on, so a name comes from its part of the list.
    const int names = static_cast<int>(otherPlayerNames.size());
    const int cars = static_cast<int>(otherPlayerCarNames.size());
    // The upper bound of the draw is excluded, and this test keeps the range from being empty: row
    // 3 with 10 names draws from entries 3 to 9.
    if (index < names) {
        if (auto* t = RowText(row, "PlayerNameText"))
            t->text = otherPlayerNames[platform::Random::Range(index, names)];
    } else {
        LogWarning("MyGameoverManager: no driver name for row " + std::to_string(index) + " (" +
                   std::to_string(names) + " names)");
    }
    if (index < cars) {
        if (auto* t = RowText(row, "PlayerVehicleText"))
            t->text = otherPlayerCarNames[platform::Random::Range(index, cars)];
    } else {
        LogWarning("MyGameoverManager: no vehicle name for row " + std::to_string(index) + " (" +
                   std::to_string(cars) + " vehicle names)");
    }
    if (auto* t = RowText(row, "TotalTimeText")) t->text = time;
}

void MyGameoverManager::MarkPlayerRow(int index) {
    Node* row = Row(index);
    if (!row) return;
    if (auto* image = row->GetComponent<platform::UiImage>())
        image->color = kPlayerRowColor;
    else
        LogWarning("MyGameoverManager: rank bar '" + row->name() + "' has no image to mark the player's row");
}

}  // namespace VelmorGameSet
