// A reproduction (reproducer.h) as a short C program that stands alone: it
// makes the case's destination, source and flags, makes the same draw
// calls and the same blit as the run, prints what the SDL it runs on gives
// at the sample points and the checksums of the region (equal to the run's
// JSON on the same library), makes the checks of the case, each saying
// what a correct library gives and why, and exits 1 where one finds the
// fault, 0 where none does. It needs <SDL.h>, <SDL_gfxPrimitives.h> and
// the C library alone. Every string that came from a stored run is escaped
// for C where it is written.
#pragma once

#include <string>

#include "present/reproducer.h"

namespace blendgrid {

std::string reproducerProgram(const Reproduction& reproduction);

// Text from outside as C writes it: inside a string literal, and inside a
// comment, printable ASCII alone, with nothing that C reads otherwise
// there: no "*/" or "/*", no two question marks together, which begin a
// trigraph, and no backslash before a space or at the end, where a line of
// the wrapped comment can end and would be joined to the next.
std::string cStringLiteral(const std::string& text);
std::string cCommentText(const std::string& text);

}  // namespace blendgrid
