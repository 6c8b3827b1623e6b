// Whether the physics queries' four-lane paths are built: on wherever SSE2 is, unless a build asks
// for the plain paths alone (the browser build has no SSE2; a test build runs the plain ones too,
// since the browser's races depend on them). Private to platform/physics.
#pragma once

#if defined(__SSE2__) && !defined(VELMOR_SCALAR_PHYSICS)
#define VELMOR_PHYSICS_SSE 1
#else
#define VELMOR_PHYSICS_SSE 0
#endif
