/*
 * Shows one child view at a time, hiding them all before each change.
 */
#include "frontend/GarageAnimator.h"

#include "platform/core/log.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

void GarageAnimator::HideAll() {
    for (const auto& child : node()->children()) child->SetActive(false);
}

void GarageAnimator::OnStart() {
    HideAll();
    if (platform::Node* first = node()->GetChild(2))
        first->SetActive(true);
    else
        platform::LogWarning("GarageAnimator: '" + node()->name() + "' has no view 2 to open on");
    // counter is still at its initial value here, and CamAnimator raises it before use.
    InvokeRepeating([this] { CamAnimator(); }, kFirstChange, kPeriod, "CamAnimator");
}

void GarageAnimator::CamAnimator() {
    HideAll();
    ++counter;
    // With 5 children the counter runs 0 to 3; reaching 4 wraps it to 0.
    if (counter >= node()->childCount() - 1) counter = 0;
    if (platform::Node* view = node()->GetChild(counter)) view->SetActive(true);
}

}  // namespace VelmorGameSet
