/*
 * Holds the show flag that copies of this overlay share, separate from FPSDebug's.
 */
#include "tools/FPSDebugNew.h"

namespace VelmorGameSet {

bool FPSDebugNew::show_ = false;

}  // namespace VelmorGameSet
