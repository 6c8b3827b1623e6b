#include "opponents/AIWaypointsContainer.h"
