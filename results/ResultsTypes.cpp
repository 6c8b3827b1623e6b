/*
 * Makes the two results screens known to the registry by name. Each string is paired with a member
 * pointer: content uses the string, so changing it breaks content that names it, while a C++
 * member can be renamed as long as its pointer here follows.
 */
#include "results/ResultsTypes.h"

#include "platform/core/registry.h"
#include "results/GameoverManager.h"
#include "results/MyGameoverManager.h"

namespace VelmorGameSet {

void RegisterResultsTypes(platform::Registry& reg) {
    // OnStart builds this screen, so only the two ways out are operations.
    reg.Type<MyGameoverManager>("VelmorGameSet.MyGameoverManager")
        .Field("playerRankText", &MyGameoverManager::playerRankText)
        .Field("bestTimeText", &MyGameoverManager::bestTimeText)
        .Field("totalCoinsText", &MyGameoverManager::totalCoinsText)
        .Field("otherPlayerNames", &MyGameoverManager::otherPlayerNames)
        .Field("otherPlayerCarNames", &MyGameoverManager::otherPlayerCarNames)
        .Field("rankBars", &MyGameoverManager::rankBars)
        .Op("Replay", &MyGameoverManager::Replay)
        .Op("Next", &MyGameoverManager::Next);

    // GameResults is an operation because nothing in the class itself calls it.
    reg.Type<GameoverManager>("VelmorGameSet.GameoverManager")
        .Field("nextBtnObj", &GameoverManager::nextBtnObj)
        .Field("titleText", &GameoverManager::titleText)
        .Field("positionText", &GameoverManager::positionText)
        .Field("distanceText", &GameoverManager::distanceText)
        .Field("driftText", &GameoverManager::driftText)
        .Field("timeText", &GameoverManager::timeText)
        .Field("totalText", &GameoverManager::totalText)
        .Field("_totalScore", &GameoverManager::_totalScore)
        .Op("GameResults", &GameoverManager::GameResults)
        .Op("DoubleCash", &GameoverManager::DoubleCash);
}

}  // namespace VelmorGameSet
