#include "race/FinishLine.h"
