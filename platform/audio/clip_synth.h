// Clips made at start-up instead of shipped as files: the engine note, tyre skid, UI click,
// whoosh, beeps and a music loop. All are deterministic (same samples every run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

class ClipLibrary;

// Rate of every synthesised clip; it matches the default mixer rate so pitch 1 needs no
// resampling.
constexpr int kSynthSampleRate = 48000;
// Fundamental of the "engine" clip at pitch 1. The clip holds a whole number of periods, so it
// loops without a seam and a source's pitch scales this frequency.
constexpr double kEngineNoteHz = 100.0;

// Now, or on the first read of the samples: a clip that only keeps time against the null device
// is never synthesised at all.
enum class ClipSamples { Now, OnFirstRead };

// Names the synthesiser knows, in registration order.
const std::vector<std::string>& SynthesisedClipNames();
// One synthesised clip by name; null (with a warning) for a name it does not know.
ClipPtr SynthesiseClip(std::string_view name, ClipSamples when = ClipSamples::Now);
// Adds every synthesised clip to `library`.
void RegisterSynthesisedClips(ClipLibrary& library, ClipSamples when = ClipSamples::Now);

}  // namespace platform
