/*
 * On enabling, shows a randomly picked objective and then the panel's first child as a loading
 * panel, which a routine hides after four seconds. Missing content ends in an error log and a quit
 * request.
 */
#include "race/PreparingLvl.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/ui_text.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

// Callers return straight after this, so the rest of the setup never runs on missing content.
void PreparingLvl::Fail(const std::string& what) {
    platform::LogError("PreparingLvl: level preparation failed: " + what + "; quitting");
    platform::Application::Quit(1);
}

void PreparingLvl::OnEnable() {
    if (!objectiveText) {
        Fail("objectiveText is not set");
        return;
    }
    objectiveText->SetActive(true);
    platform::Node* line = objectiveText->GetChild(0);
    platform::UiText* label = line ? line->GetComponent<platform::UiText>() : nullptr;
    if (!label) {
        Fail("objectiveText '" + objectiveText->name() + "' has no text label on its first child");
        return;
    }
    if (objectivesStr.empty()) {
        Fail("objectivesStr is empty");
        return;
    }
    // The empty check above guarantees at least one entry to pick from.
    label->text = objectivesStr[static_cast<size_t>(RandomWhole(0, static_cast<int>(objectivesStr.size())))];

    MyGlobalValues::isFromLvlSelection = false;

    platform::Node* first = node()->GetChild(0);
    if (!first) {
        Fail("the panel '" + node()->name() + "' has no child to use as its loading panel");
        return;
    }
    loadingPanel = first;
    first->SetActive(true);
    StartRoutine(HideLoadingPanel());
}

platform::Routine PreparingLvl::HideLoadingPanel() {
    co_await platform::WaitRealtime(4.0);
    // The reference is tested again because the panel may have gone during the wait.
    if (loadingPanel) loadingPanel->SetActive(false);
}

}  // namespace VelmorGameSet
