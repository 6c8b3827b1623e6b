// GameoverManager: the earnings panel after a race of the older menus ("TotalEarning"). When the
// panel is shown, GameResults decides win or loss by the last race's level (its win place, or the
// clock on timed levels), writes the title and place, draws three score figures from the win or
// the loss band, pays their sum and, on a win, opens the next racing level. DoubleCash pays the
// shown total once more and doubles it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class GameoverManager : public platform::Behaviour {
public:
    static platform::Ref<GameoverManager> Instance;

    platform::Ref<platform::Node> nextBtnObj;
    platform::Ref<platform::UiText> titleText;
    platform::Ref<platform::UiText> positionText;
    platform::Ref<platform::UiText> distanceText;
    platform::Ref<platform::UiText> driftText;
    platform::Ref<platform::UiText> timeText;
    platform::Ref<platform::UiText> totalText;
    int _totalScore = 0;

    // Bands of one score figure: minimum included, maximum excluded.
    static constexpr int kWinMin = 80, kWinMax = 120;
    static constexpr int kLossMin = 20, kLossMax = 50;

    void GameResults();
    void DoubleCash();

    void OnCreate() override;
    void OnDestroy() override;

private:
    platform::Routine CleanUp();
};

}  // namespace VelmorGameSet
