// PreparingLvl: the level-preparation panel. When enabled it shows a random objective line and
// covers the level with its loading panel (its own first child) for 4 s of real time.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {
class Node;
}

namespace VelmorGameSet {

class PreparingLvl : public platform::Behaviour {
public:
    platform::Ref<platform::Node> objectiveText;  // its first child carries the text label
    std::vector<std::string> objectivesStr;
    platform::Ref<platform::Node> loadingPanel;  // the panel's own first child at run time

    void OnEnable() override;

private:
    platform::Routine HideLoadingPanel();
    void Fail(const std::string& what);
};

}  // namespace VelmorGameSet
