// What the race asks of the cars it races against and of the opponents' helpers. The computer
// cars, the minimap, the opponents' field and the stopwatch live in opponents/, which builds on
// the race; each derives from one of these, so the race reaches them without knowing them.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace VelmorGameSet {

// One computer car in the race. The race finds them as components of this type.
class RaceRival : public platform::Behaviour {
public:
    // The player rammed this car.
    virtual void HandleCollision() = 0;
    // It has crossed the finish line for good.
    virtual bool HasFinished() const = 0;
};

// The race stopwatch; racers stamp their finish with its reading.
class RaceStopwatch : public platform::Behaviour {
public:
    static platform::Ref<RaceStopwatch> Current;  // the newest one, set when it is created

    // Whole race seconds so far.
    virtual int GetTime() const = 0;
};

// The minimap that tracks the cars.
class RaceMinimap : public platform::Behaviour {
public:
    static platform::Ref<RaceMinimap> Current;  // the newest one, set when it is created

    // Shows a marker per opponent and starts tracking the cars.
    virtual void ShowAICarsMapIcon() = 0;
};

// The field of computer cars: their pool and their sounds.
class RaceOpponentsField : public platform::Behaviour {
public:
    static platform::Ref<RaceOpponentsField> Current;  // the newest one, set when it is created

    // Sets the enabled flag of the field's car sounds to `isMute` itself.
    virtual void MuteVechicleAudio(bool isMute) = 0;
};

}  // namespace VelmorGameSet
