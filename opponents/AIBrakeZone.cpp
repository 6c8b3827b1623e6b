#include "opponents/AIBrakeZone.h"
