/*
 * Gives the static Current references declared in the header their one definition.
 */
#include "race/RaceParticipants.h"

namespace VelmorGameSet {

platform::Ref<RaceStopwatch> RaceStopwatch::Current;
platform::Ref<RaceMinimap> RaceMinimap::Current;
platform::Ref<RaceOpponentsField> RaceOpponentsField::Current;

}  // namespace VelmorGameSet
