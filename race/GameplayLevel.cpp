#include "race/GameplayLevel.h"
