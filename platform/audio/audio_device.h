// AudioDevice: where the mixer's output goes. The SDL device pulls from the mixer on SDL's
// audio thread; the null device (headless runs and tests) only advances the voices in step
// with the game's frames, so clips end when they would have ended.
#pragma once

#include "platform/audio/mixer.h"

namespace platform {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Starts feeding from `mixer` (which must outlive the open device) and sets the mixer's
    // rate to the device's. False, with a logged reason, when the device cannot open.
    virtual bool Open(Mixer& mixer) = 0;
    virtual void Close() = 0;
    virtual bool isOpen() const = 0;
    // Once per game frame with the real (unscaled) frame time: audio does not slow down with
    // the game's time scale.
    virtual void Update(double realSeconds) {}
    // False for a device that only keeps time: clips it plays need no samples.
    virtual bool readsSamples() const { return true; }
    virtual int sampleRate() const = 0;
    virtual const char* name() const = 0;
};

}  // namespace platform
