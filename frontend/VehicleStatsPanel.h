// VehicleStatsPanel: a stand-alone statistics panel showing the bars of a vehicle index it keeps
// itself, stepped by its own buttons. StatBars is the bar filler it shares with the vehicle browser.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

// Fills a row of statistics bars for one vehicle: each bar animates to its value over 0.3 s and
// its label shows the value as a whole percentage.
class StatBars {
public:
    static constexpr float kFillSeconds = 0.3f;
    // Divisors drawn for every vehicle but the last (inclusive).
    static constexpr int kMinDivisor = 10;
    static constexpr int kMaxDivisor = 14;

    // (counter + 1) / divisor: n + 1 for the last of n vehicles, otherwise the divisor given.
    static float Value(int counter, int count, int divisor);
    // floor(value x 100) followed by "%".
    static std::string Label(float value);

    // Bar k goes to Value(counter, count, a fresh divisor), label k to its text. A bar that is
    // still moving from an earlier call starts from where it is.
    void Fill(const std::vector<platform::Ref<platform::UiText>>& labels,
              const std::vector<platform::Ref<platform::UiImage>>& bars, int counter, int count,
              const std::string& owner);

private:
    std::vector<platform::TweenId> tweens_;
    bool warnedLabels_ = false;
};

class VehicleStatsPanel : public platform::Behaviour {
public:
    std::vector<platform::Ref<platform::UiText>> valuesText;
    std::vector<platform::Ref<platform::UiImage>> valuesFiller;
    platform::Ref<platform::Node> vehicles;
    int _carCounter = 0;

    void SetValues(int counter);
    // One vehicle back or on, without bounds; then the bars again.
    void HandleStats(bool isLeft);

    void OnEnable() override;

private:
    int VehicleCount() const;
    StatBars bars_;
};

}  // namespace VelmorGameSet
