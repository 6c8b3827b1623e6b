/*
 * Rotates the strip's child panels in a routine that runs while the strip is enabled, and opens
 * the store page for the panel that was clicked. The rotation depends on child order, whereas the
 * link lookup depends on node names.
 */
#include "ads/InHouseAds.h"

#include <charconv>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/ui/event_system.h"
#include "state/ProductSettings.h"

namespace VelmorPkg {

void InHouseAds::OnEnable() {
    StartRoutine(SwapRoutine());
}

// Disabling stops the routine during its wait, before adCounter advances, so an ordered strip
// resumes with the panel that was interrupted.
platform::Routine InHouseAds::SwapRoutine() {
    for (;;) {
        const int count = node()->childCount();
        if (count == 0) {
            platform::LogWarning("InHouseAds: '" + node()->name() + "' has no panels to show");
            co_return;
        }
        for (int i = 0; i < count; ++i) node()->GetChild(i)->SetActive(false);
        // Guards GetChild below against a bad starting value and against panels removed since the
        // last turn.
        if (adCounter < 0 || adCounter >= count) {
            platform::LogWarning("InHouseAds: panel " + std::to_string(adCounter) + " is not one of " +
                                 std::to_string(count) + "; starting over");
            adCounter = 0;
        }
        const int shown = isRandom ? platform::Random::Range(0, count) : adCounter;
        node()->GetChild(shown)->SetActive(true);
        // Real time: the strip keeps turning while the game is paused.
        co_await platform::WaitRealtime(3.0);
        // Counted again because the children may have changed during the wait. With four panels
        // last is 3, so 2 moves on to 3 and 3 wraps to 0.
        const int last = node()->childCount() - 1;
        adCounter = adCounter >= last ? 0 : adCounter + 1;
    }
}

void InHouseAds::OpenLink() {
    platform::Node* panel = platform::EventSystem::currentSelected();
    if (!panel) {
        platform::LogWarning("InHouseAds: OpenLink with no panel selected");
        return;
    }
    const std::string& name = panel->name();
    int index = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole name must be a number: "2" is accepted, while "2a" stops early and an empty name
    // fails to parse. Both end in the warning.
    if (ec != std::errc() || end != name.data() + name.size() || index < 0 ||
        index >= static_cast<int>(linkStr.size())) {
        platform::LogWarning("InHouseAds: panel '" + name + "' is not an index into the " +
                             std::to_string(linkStr.size()) + " links");
        return;
    }
    platform::Application::OpenURL(VelmorGameSet::StoreLink(linkStr[static_cast<size_t>(index)]));
}

}  // namespace VelmorPkg
