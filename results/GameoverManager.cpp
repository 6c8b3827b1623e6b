/*
 * Judges the last race and pays for it. GameResults reads the level and the shared race outcome,
 * fills the labels, leaves the sum in _totalScore and adds it to the stored earnings. DoubleCash
 * works from that same _totalScore, so it relies on GameResults having run. Instance points other
 * code to the current panel between OnCreate and OnDestroy.
 */
#include "results/GameoverManager.h"

#include <string>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "race/GameManager.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using G = MyGlobalValues;

platform::Ref<GameoverManager> GameoverManager::Instance;

namespace {

void Show(platform::UiText* label, const std::string& text) {
    if (label) label->text = text;
}

}  // namespace

void GameoverManager::OnCreate() {
    Instance = this;
}

void GameoverManager::OnDestroy() {
    // A newer panel may already have taken Instance, so only the panel it still points to clears
    // it.
    if (Instance.get() == this) Instance.reset();
}

void GameoverManager::GameResults() {
    const GameplayLevelValues* lvl = GameManager::GameplayActiveLvl();
    if (!lvl) {
        // No race ran in this run: nothing to judge and nothing earned.
        platform::LogWarning("GameoverManager: no race level to judge; the panel pays nothing");
        Show(titleText.get(), "TRY AGAIN");
        Show(positionText.get(), "---");
        if (nextBtnObj) nextBtnObj->SetActive(false);
        Show(distanceText.get(), "0");
        Show(driftText.get(), "0");
        Show(timeText.get(), "0");
        // A zero total makes a later DoubleCash add nothing.
        _totalScore = 0;
        Show(totalText.get(), "0");
        return;
    }

    // On timed levels the place is ignored; otherwise winPosLimit itself still wins, so place 3
    // passes a limit of 3.
    const bool won = lvl->isTimeBase ? !G::isTimeup : G::positionStatus <= lvl->winPosLimit;
    if (lvl->isTimeBase)
        Show(titleText.get(), G::isTimeup ? "TIME'S UP" : "WINNER");
    else
        Show(titleText.get(), G::positionStatus > lvl->winPosLimit ? "TRY AGAIN" : "WINNER");
    Show(positionText.get(), lvl->isTimeBase ? "---" : OrdinalText(G::positionStatus));
    if (nextBtnObj) nextBtnObj->SetActive(won);

    // Three draws make a win pay 240 to 357 and a loss 60 to 147, as the upper bound is excluded.
    const int lo = won ? kWinMin : kLossMin, hi = won ? kWinMax : kLossMax;
    const int distance = RandomWhole(lo, hi);
    const int drift = RandomWhole(lo, hi);
    const int time = RandomWhole(lo, hi);
    Show(distanceText.get(), std::to_string(distance));
    Show(driftText.get(), std::to_string(drift));
    Show(timeText.get(), std::to_string(time));
    _totalScore = distance + drift + time;
    Show(totalText.get(), std::to_string(_totalScore));
    // Each call draws and pays again, so one race should lead to one call.
    AddToCounter(Keys::TotalEarning, _totalScore);

    // A win opens the racing level after the one just won, while there is one.
    const int next = G::selectedMap + 1;
    if (won && next > 0 && next < GameManager::LastLevelCount())
        platform::SettingsStore::Current().SetInt(Keys::LevelUnlock(next), 1);

    StartRoutine(CleanUp());
}

platform::Routine GameoverManager::CleanUp() {
    co_await platform::WaitSeconds(0.5);
    if (platform::Application::isEditor()) co_return;
    platform::Application::SetAutomaticCollection(true);
    platform::Application::ForceCollection();
    platform::Application::SetAutomaticCollection(false);
}

void GameoverManager::DoubleCash() {
    // The old total is paid before it is doubled: a shown 300 pays 300 more and then reads 600,
    // the sum of both payments.
    AddToCounter(Keys::TotalEarning, _totalScore);
    _totalScore = SaturatingAdd(_totalScore, _totalScore);
    Show(totalText.get(), std::to_string(_totalScore));
}

}  // namespace VelmorGameSet
