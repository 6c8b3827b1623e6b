// MyGameoverManager: the results screen after a race. It pays the player by finishing place, fills
// one ranking row per racer, shows the place and the best time, and offers a replay or the next race.
//
// A race that ended by time-up (the player did not finish) reads "TIME'S UP": the opponents that
// finished in time keep their rows and times, everyone else shows "---" for the time, and the player
// takes the last row and the last place's payout.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MyGameoverManager : public platform::Behaviour {
public:
    platform::Ref<platform::UiText> playerRankText;
    platform::Ref<platform::UiText> bestTimeText;
    platform::Ref<platform::UiText> totalCoinsText;
    std::vector<std::string> otherPlayerNames;
    std::vector<std::string> otherPlayerCarNames;
    std::vector<platform::Ref<platform::Node>> rankBars;  // first place first

    static constexpr const char* kTimeUpText = "TIME'S UP";
    static constexpr const char* kNoTimeText = "---";

    // Writes whole seconds as minutes ":" seconds, each at least two digits.
    void SetTime(platform::UiText* timerText, int timeValue);
    // Race again (after an interstitial), or back to map selection.
    void Replay();
    void Next();

    void OnStart() override;

private:
    void LoadScene(const std::string& sceneName);
    platform::Node* Row(int index) const;
    platform::UiText* RowText(platform::Node* row, const char* childName) const;
    void FillRow(int index, const std::string& name, const std::string& vehicle, const std::string& time);
    void FillDrawnRow(int index, const std::string& time);
    void MarkPlayerRow(int index);
};

}  // namespace VelmorGameSet
