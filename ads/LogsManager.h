// LogsManager: switches engine logging on or off when created.
#pragma once

#include "platform/core/component.h"

namespace VelmorPkg {

class LogsManager : public platform::Behaviour {
public:
    bool enableLogs = false;
    void OnCreate() override;
};

}  // namespace VelmorPkg
