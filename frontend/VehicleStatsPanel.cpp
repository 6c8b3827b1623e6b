/*
 * Works out bar values and labels for a vehicle index and animates the bars towards them. The
 * panel supplies the index, starting from the stored selection and then stepping freely, while
 * StatBars keeps the running tween of each bar between calls. Stepping changes only the panel's
 * own index and is not written back to the store.
 */
#include "frontend/VehicleStatsPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/Helpers.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

// The last of 5 vehicles gives 5/6, labelled 83%, whatever divisor is passed; index 2 with divisor
// 12 gives 3/12, or 25%.
float StatBars::Value(int counter, int count, int divisor) {
    if (counter == count - 1) divisor = count + 1;
    if (divisor == 0) return 0.0f;
    // In float from the start: a stepped index can sit anywhere in the int range.
    return (static_cast<float>(counter) + 1.0f) / static_cast<float>(divisor);
}

std::string StatBars::Label(float value) {
    // In float like the value itself: 13/10 reads 130%, not 129%.
    const float percent = std::floor(value * 100.0f);
    // Converting a float beyond the range of long long is undefined, so the value is brought
    // within limits that fit first.
    const float clamped = std::clamp(percent, -1e15f, 1e15f);
    return std::to_string(static_cast<long long>(clamped)) + "%";
}

void StatBars::Fill(const std::vector<platform::Ref<platform::UiText>>& labels,
                    const std::vector<platform::Ref<platform::UiImage>>& bars, int counter, int count,
                    const std::string& owner) {
    // One warning per StatBars object; without the flag each step of the panel would log it again.
    if (labels.size() < bars.size() && !warnedLabels_) {
        platform::LogWarning(owner + ": " + std::to_string(bars.size()) + " bars but only " +
                             std::to_string(labels.size()) + " labels");
        warnedLabels_ = true;
    }
    // New slots start at 0, meaning no tween yet; ids already held are kept so that they can be
    // killed below.
    tweens_.resize(bars.size(), 0);
    for (size_t k = 0; k < bars.size(); ++k) {
        // Drawn separately for each bar, so the bars of one vehicle differ. Index 0 lands between
        // 1/14 (7%) and 1/10 (10%), unless it is also the last.
        const float value = Value(counter, count, RandomWhole(kMinDivisor, kMaxDivisor + 1));
        if (platform::UiImage* bar = bars[k].get()) {
            // Two tweens left running on one bar would both write its fill amount.
            if (tweens_[k]) platform::Tweens::Kill(tweens_[k]);
            platform::Ref<platform::UiImage> ref = bar;
            tweens_[k] = platform::Tweens::Float(
                             bar->fillAmount, value, kFillSeconds,
                             [ref](float v) {
                                 // The tween holds a Ref and looks the image up at each step, so
                                 // an image destroyed midway is skipped.
                                 if (platform::UiImage* b = ref.get()) b->SetFillAmount(v);
                             },
                             bar->node())
                             .SetEase(platform::Ease::Linear)
                             .id();
        }
        // The label takes the final value at once, ahead of the moving bar, and is set even where
        // the bar is missing.
        if (k < labels.size())
            if (platform::UiText* label = labels[k].get()) label->text = Label(value);
    }
}

int VehicleStatsPanel::VehicleCount() const {
    const platform::Node* list = vehicles.get();
    return list ? list->childCount() : 0;
}

void VehicleStatsPanel::OnEnable() {
    const int stored = platform::SettingsStore::Current().GetInt(Keys::SelectedVehicle);
    const int count = VehicleCount();
    if (stored < 0 || stored >= count) {
        platform::LogWarning("VehicleStatsPanel: stored vehicle " + std::to_string(stored) + " is not one of the " +
                             std::to_string(count) + " vehicles; showing vehicle 0");
        _carCounter = 0;
    } else {
        _carCounter = stored;
    }
    SetValues(_carCounter);
}

void VehicleStatsPanel::SetValues(int counter) {
    bars_.Fill(valuesText, valuesFiller, counter, VehicleCount(), "VehicleStatsPanel on '" + node()->name() + "'");
}

void VehicleStatsPanel::HandleStats(bool isLeft) {
    // Index -1 yields 0%, and going past the end goes on with drawn divisors. Saturating keeps the
    // index from overflowing.
    _carCounter = SaturatingAdd(_carCounter, isLeft ? -1 : 1);
    SetValues(_carCounter);
}

}  // namespace VelmorGameSet
