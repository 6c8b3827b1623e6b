#include "frontend/CutSceneManager.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "state/MyGlobalValues.h"

namespace VelmorGameSet {

void CutSceneManager::SelectedLvlCutScene() {
    const int count = node()->childCount();
    if (count == 0) {
        platform::LogWarning("CutSceneManager: '" + node()->name() + "' has no cut scenes to show");
        return;
    }
    // A negative map index still picks a cut scene rather than reading before the first child.
    const int index = ((MyGlobalValues::selectedMap % count) + count) % count;
    node()->GetChild(index)->SetActive(true);
}

}  // namespace VelmorGameSet
