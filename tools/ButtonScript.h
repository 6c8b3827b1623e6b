// ButtonScript: buttons of the development test scenes; each loads one of "Testscene1" to
// "Testscene6", replacing the open scenes.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace VelmorGameSet {

class ButtonScript : public platform::Behaviour {
public:
    void LoadStage1() { Load(1); }
    void LoadStage2() { Load(2); }
    void LoadStage3() { Load(3); }
    void LoadStage4() { Load(4); }
    void LoadStage5() { Load(5); }
    void LoadStage6() { Load(6); }

    static std::string StageScene(int stage) { return "Testscene" + std::to_string(stage); }

private:
    static void Load(int stage);
};

}  // namespace VelmorGameSet
