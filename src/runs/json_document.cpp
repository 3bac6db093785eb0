#include "runs/json_document.h"

#include <iterator>
#include <string_view>

#include "runs/run_format.h"

namespace blendgrid {

using Json = nlohmann::ordered_json;

// A path given on the command line, or a library's, need not be UTF-8; it
// is written with U+FFFD for what is not, rather than fail the run.
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

Json textOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

Json sdlJson(const LibraryVersions& lib) {
  return {{"linked_version", lib.sdlLinked},
          {"implementation", implementationName(lib.implementation)},
          {"library", textOrNull(lib.sdlLibrary)},
          {"sdl2_version", textOrNull(lib.sdl2)},
          {"architecture", textOrNull(lib.architecture)},
          {"byte_order", byteOrderName(lib.bigEndian)}};
}

Json sdlGfxJson(const LibraryVersions& lib) { return {{"built_with", lib.sdlGfxBuilt}}; }

Json runJson(const LibraryVersions& lib) {
  if (!lib.run) return nullptr;
  const RunSetting& run = *lib.run;
  return {{keys::kPlatform, run.platform},
          {keys::kRan, runWayName(run.ran)},
          {keys::kEmulator, textOrNull(run.emulator)},
          {keys::kEmulatorVersion, textOrNull(run.emulatorVersion)},
          {keys::kVectorPaths,
           {{keys::kTurnedOff, run.vectorPaths.turnedOff}, {keys::kAsked, run.vectorPaths.asked}}}};
}

std::string documentText(const Json& document, const std::string& listKey,
                         const std::function<void(fmt::memory_buffer&)>& writeList) {
  // Each value is dumped indented and shifted one level in; dump escapes
  // every newline inside a string, so the only newlines are its own.
  auto shifted = [](const Json& value) {
    std::string text = value.dump(2, ' ', false, kReplaceBadUtf8);
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '\n') out += "  ";
    }
    return out;
  };
  fmt::memory_buffer out;
  out.push_back('{');
  bool firstKey = true;
  for (const auto& [key, value] : document.items()) {
    fmt::format_to(std::back_inserter(out), "{}{}: ", firstKey ? "\n  " : ",\n  ",
                   Json(key).dump());
    firstKey = false;
    if (key == listKey) {
      writeList(out);
    } else {
      fmt::format_to(std::back_inserter(out), "{}", shifted(value));
    }
  }
  fmt::format_to(std::back_inserter(out), "\n}}");
  return fmt::to_string(out);
}

void appendLines(fmt::memory_buffer& out, const Json& entries) {
  bool first = true;
  for (const Json& entry : entries) {
    out.append(std::string_view(first ? "[\n    " : ",\n    "));
    out.append(entry.dump(-1, ' ', false, kReplaceBadUtf8));
    first = false;
  }
  out.append(std::string_view(first ? "[]" : "\n  ]"));
}

}  // namespace blendgrid
