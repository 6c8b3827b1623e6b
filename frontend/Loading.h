// Loading: the loading panel every scene of the older menus carries. SwitchScene shows a still
// panel, waits half a second of real time and loads the next scene; it also ends a pause first.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"

namespace VelmorGameSet {

class Loading : public platform::Behaviour {
public:
    // The Loading of the current scene: each scene's copy takes the place when it is created.
    static platform::Ref<Loading> Instance;

    platform::Ref<platform::Node> loadingPanel;  // the first child of this node

    void SwitchScene(std::string sceneName);

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Routine SwitchRoutine(std::string sceneName);
    platform::Node* TakePanel();
};

}  // namespace VelmorGameSet
