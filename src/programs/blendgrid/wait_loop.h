// The wait loop: one event taken from the queue and one second of sleep per
// turn, until a key press or a quit request has been taken.
//
// Each turn takes at most one queued event and the queue is never drained, so
// every event waiting ahead of the key press costs one more second. That pace
// is deliberate: the image is static and the loop should cost nothing.
#pragma once

#include <SDL.h>

#include <functional>

namespace blendgrid {

constexpr Uint32 kTurnMilliseconds = 1000;

// Where the loop gets its events and how it sleeps; tests replace both.
struct EventPump {
  std::function<int(SDL_Event*)> poll;  // like SDL_PollEvent: 1 if an event was taken
  std::function<void(Uint32)> sleep;    // like SDL_Delay
};

// SDL_PollEvent and SDL_Delay.
EventPump sdlEventPump();

// Runs turns until the event taken is a key press or a quit request, testing
// it after the turn's sleep. Returns the number of turns taken. With no event
// at all it never returns.
unsigned waitForKeyOrQuit(const EventPump& pump);

}  // namespace blendgrid
