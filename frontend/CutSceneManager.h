// CutSceneManager: its node's children are the cut scenes, one per map in map order. The content
// calls SelectedLvlCutScene to show the chosen map's one.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class CutSceneManager : public platform::Behaviour {
public:
    // Activates the child at selectedMap modulo the number of children; the others keep their state.
    void SelectedLvlCutScene();
};

}  // namespace VelmorGameSet
