/*
 * Forwards clock queries to the current engine and gives fixed answers when there is none, so
 * callers need no check.
 */
#include "platform/core/time.h"

#include "platform/core/engine.h"

namespace platform {

double Time::time() { return Engine::current() ? Engine::current()->time() : 0.0; }
float Time::deltaTime() { return Engine::current() ? Engine::current()->deltaTime() : 0.0f; }
double Time::unscaledTime() { return Engine::current() ? Engine::current()->unscaledTime() : 0.0; }
float Time::unscaledDeltaTime() { return Engine::current() ? Engine::current()->unscaledDeltaTime() : 0.0f; }
// The fallback is 1, not 0, so multiplying by it changes nothing.
float Time::timeScale() { return Engine::current() ? Engine::current()->timeScale() : 1.0f; }
void Time::SetTimeScale(float s) {
    // Without an engine the value is dropped and timeScale() still returns 1.
    if (Engine::current()) Engine::current()->SetTimeScale(s);
}
uint64_t Time::frameCount() { return Engine::current() ? Engine::current()->frameCount() : 0; }
bool Time::inPhysicsStep() { return Engine::current() && Engine::current()->inPhysicsStep(); }

}  // namespace platform
