/*
 * Applies enableLogs once, at creation; changing the field later has no effect by itself.
 */
#include "ads/LogsManager.h"

#include "platform/core/application.h"

namespace VelmorPkg {

void LogsManager::OnCreate() {
    platform::Application::SetLogging(enableLogs);
}

}  // namespace VelmorPkg
