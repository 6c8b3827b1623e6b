#include "results/ResultsTypes.h"

#include "platform/core/registry.h"
#include "results/MyGameoverManager.h"

namespace VelmorGameSet {

void RegisterResultsTypes(platform::Registry& reg) {
    reg.Type<MyGameoverManager>("VelmorGameSet.MyGameoverManager")
        .Field("playerRankText", &MyGameoverManager::playerRankText)
        .Field("bestTimeText", &MyGameoverManager::bestTimeText)
        .Field("totalCoinsText", &MyGameoverManager::totalCoinsText)
        .Field("otherPlayerNames", &MyGameoverManager::otherPlayerNames)
        .Field("otherPlayerCarNames", &MyGameoverManager::otherPlayerCarNames)
        .Field("rankBars", &MyGameoverManager::rankBars)
        .Op("Replay", &MyGameoverManager::Replay)
        .Op("Next", &MyGameoverManager::Next);
}

}  // namespace VelmorGameSet
