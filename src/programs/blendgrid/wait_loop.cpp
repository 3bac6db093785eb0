#include "blendgrid/wait_loop.h"

namespace blendgrid {

namespace {

// Only a key press or a quit request (closing the window) ends the wait.
bool endsWait(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN || event.type == SDL_QUIT;
}

}  // namespace

EventPump sdlEventPump() { return {&SDL_PollEvent, &SDL_Delay}; }

unsigned waitForKeyOrQuit(const EventPump& pump) {
  // A poll that finds nothing leaves the record as it was, so it only ever
  // holds the event received last; until one arrives, the loop goes on.
  SDL_Event event{};
  bool received = false;
  unsigned turns = 0;
  for (;;) {
    if (pump.poll(&event) != 0) received = true;
    pump.sleep(kTurnMilliseconds);
    ++turns;
    if (received && endsWait(event)) return turns;
  }
}

}  // namespace blendgrid
