// The one way that code below the programs' main functions fails: it throws
// an Error whose message says, in one line without the program's name, what
// could not be done. Each program's main catches it and prints it once,
// under its own name.
#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace blendgrid {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// "what: " and the message of SDL's last failure, for a call into SDL that
// has just failed.
inline Error sdlError(const std::string& what) { return Error(what + ": " + SDL_GetError()); }

}  // namespace blendgrid
