// PrivacyPolicy: the consent panel, shown on every start until the player accepts.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace VelmorPkg {

class PrivacyPolicy : public platform::Behaviour {
public:
    platform::Ref<platform::Canvas> panelCanvas;

    // Accepted for good: the panel stays away on later starts.
    void Accept();
    // Opens the policy page and hides the panel for this run only.
    void PP();

    void OnStart() override;

private:
    void ShowPanel(bool on);
};

}  // namespace VelmorPkg
