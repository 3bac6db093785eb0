#include "names.h"

namespace blendgrid {

std::string sdlDescription(const LibraryVersions& lib) {
  std::string text = lib.sdlLinked + ", " + implementationName(lib.implementation);
  if (!lib.sdl2.empty()) text += " on SDL " + lib.sdl2;
  if (!lib.architecture.empty()) {
    text += ", " + lib.architecture + " " + byteOrderName(lib.bigEndian);
  }
  return text;
}

std::string destinationLabel(const DestinationRecord& d) {
  return d.name + (d.row().source == DestinationSource::Screen ? " screen" : "");
}

std::string caseName(const CaseKey& key) {
  return std::string(orderName(key.order)) + " " + colourName(key.colour) + " alpha " +
         std::to_string(key.alpha);
}

}  // namespace blendgrid
