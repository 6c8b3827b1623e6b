#pragma once

namespace platform {
class Registry;
// Registers the UI components, sequences and keyframe animations with their content fields and
// operations, under "UI.<Type>" and the short name "<Type>".
void RegisterUiTypes(Registry& registry);
}  // namespace platform
