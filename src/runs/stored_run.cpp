#include "runs/stored_run.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/error.h"
#include "runs/case_list_parts.h"
#include "runs/json_walker.h"
#include "runs/run_format.h"
#include "runs/run_reader.h"
#include "runs/stored_run_file.h"

namespace blendgrid {
namespace {

// What is wrong with a document of another schema or kind than wanted, and
// the kind it is of.
RunKind kindOf(const Walker& walk, std::optional<std::int64_t> schema, const std::string& report,
               std::optional<RunKind> wantedKind) {
  const Path root;
  if (!schema)
    walk.fail(root, "has no \"" + std::string(fields::kSchema.name) +
                        "\": it is not the JSON of blendgrid-report --json");
  if (*schema < kOldestReadSchema || *schema > kReportSchema) {
    walk.fail(root, "is of schema " + std::to_string(*schema) +
                        ", and this blendgrid-report reads schemas " +
                        std::to_string(kOldestReadSchema) + " to " + std::to_string(kReportSchema) +
                        "; store the run again with this program");
  }
  if (report != kTwinSpace.name && report != kSweepSpace.name) {
    walk.fail(root / fields::kReport.name, "\"twin pairs\" or \"sweep\" is wanted");
  }
  const RunKind kind = report == kSweepSpace.name ? RunKind::Sweep : RunKind::TwinPairs;
  if (wantedKind && kind != *wantedKind) {
    walk.fail(root,
              "is a run of the " + report + ", and this run is of the " +
                  std::string(caseSpaceOf(*wantedKind).name) +
                  (*wantedKind == RunKind::Sweep ? " (a stored sweep is wanted)"
                                                 : " (give --sweep to compare a stored sweep)"));
  }
  return kind;
}

// The run that text holds, by On Demand, which says what is wrong with it
// where anything is. Which document it is comes before anything else of
// it: a first pass reads its schema and kind alone.
RunDigest readOnDemand(const simdjson::padded_string_view& text, std::optional<RunKind> wantedKind,
                       const std::string& name) {
  json::parser parser;
  json::document document;
  const Walker walk(name);
  const Path root;
  walk.check(parser.iterate(text).get(document), root, "");
  const char* notAnObject = "is not a JSON object, and a stored run of blendgrid-report is one";

  std::optional<std::int64_t> schema;
  std::string report;
  bool saysWhereItRan = false;
  {
    json::object top;
    walk.check(document.get_object().get(top), root, notAnObject);
    KeysSeen keys;
    for (auto element : top) {
      json::field field;
      walk.check(std::move(element).get(field), root, notAnObject);
      std::string_view key;
      walk.check(field.unescaped_key().get(key), root, notAnObject);
      if (!keys.add(key)) walk.failRepeated(root, key);
      if (key == fields::kSchema.name)
        schema = walk.read(field.value(), root / key, fields::kSchema);
      if (key == fields::kReport.name) {
        report = std::string(walk.read(field.value(), root / key, fields::kReport));
      }
      if (key == fields::kRun.name) saysWhereItRan = true;
    }
  }
  RunReader reader(walk, kindOf(walk, schema, report, wantedKind), *schema);
  document.rewind();
  walk.readObject(document, root, reader.required(saysWhereItRan),
                  [&](std::string_view key, json::value value, const Path& at) {
                    reader.take(key, value, at);
                  });
  // The document ends with its object: past it there is no location left.
  const char* after = nullptr;
  if (document.current_location().get(after) == simdjson::SUCCESS) {
    walk.check(simdjson::TRAILING_CONTENT, root, "");
  }
  return reader.finish();
}

// The run that text holds, read in one pass with a long list of cases read
// in parts, if it is a stored run of the kind wanted in every way that
// readOnDemand() checks; ReadWhole if anything is other, and readOnDemand()
// is to read it and say what. The schema and kind come first in every
// document that this program writes: a list of cases, or anything that a
// kind requires, before them is left to readOnDemand().
RunDigest readInOnePass(const simdjson::padded_string_view& text, std::optional<RunKind> wantedKind,
                        const std::string& name, Reading reading) {
  std::string rest;
  const std::optional<CutList> cut =
      reading == Reading::Fastest ? cutCaseList(text, rest) : std::nullopt;
  const simdjson::padded_string_view read =
      cut ? simdjson::padded_string_view(rest.data(), rest.size() - simdjson::SIMDJSON_PADDING,
                                         rest.size())
          : text;
  json::parser parser;
  json::document document;
  json::object top;
  if (parser.iterate(read).get(document) != simdjson::SUCCESS ||
      document.get_object().get(top) != simdjson::SUCCESS) {
    throw ReadWhole{};
  }
  const Walker walk(name);
  const Path root;
  std::optional<std::int64_t> schema;
  std::optional<std::string_view> report;
  std::optional<RunReader> reader;
  std::vector<std::string_view> required;
  std::uint32_t seen = 0;
  KeysSeen keys;
  for (auto element : top) {
    json::field field;
    std::string_view key;
    if (std::move(element).get(field) != simdjson::SUCCESS ||
        field.unescaped_key().get(key) != simdjson::SUCCESS || !keys.add(key)) {
      throw ReadWhole{};
    }
    if (key == fields::kSchema.name) {
      schema = walk.read(field.value(), root / key, fields::kSchema);
      continue;
    }
    if (key == fields::kReport.name) {
      report = walk.read(field.value(), root / key, fields::kReport);
      continue;
    }
    if (!reader) {
      const bool kindless = key == fields::kSdl.name || key == fields::kSdlGfx.name ||
                            key == fields::kRun.name || key == fields::kDestinations.name ||
                            key == kTwinSpace.listKey || key == kSweepSpace.listKey;
      if (!kindless) {
        walk.checkJson(field.value(), root / key);
        continue;
      }
      if (!schema || *schema < kOldestReadSchema || *schema > kReportSchema || !report ||
          (*report != kTwinSpace.name && *report != kSweepSpace.name)) {
        throw ReadWhole{};
      }
      const RunKind kind = *report == kSweepSpace.name ? RunKind::Sweep : RunKind::TwinPairs;
      if (wantedKind && kind != *wantedKind) throw ReadWhole{};
      reader.emplace(walk, kind, *schema, cut ? &*cut : nullptr);
      required = reader->required(true);
    }
    const auto wanted = std::find(required.begin(), required.end(), key);
    if (wanted == required.end()) {
      walk.checkJson(field.value(), root / key);
      continue;
    }
    seen |= 1u << static_cast<unsigned>(wanted - required.begin());
    reader->take(key, field.value(), root / key);
  }
  if (!reader) throw ReadWhole{};
  // Every field required but where it ran, which is read where it is.
  const std::uint32_t all = (1u << required.size()) - 1;
  const std::uint32_t run = 1u << (required.size() - 1);
  const char* after = nullptr;
  if ((seen | run) != all || document.current_location().get(after) == simdjson::SUCCESS ||
      (cut && !reader->readCut())) {
    throw ReadWhole{};
  }
  return reader->finish();
}

// The run that bytes hold, no longer gzipped.
RunDigest parseText(std::string bytes, std::optional<RunKind> wantedKind, const std::string& name,
                    Reading reading) {
  // A byte order mark is no part of JSON, but some editors write one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::size_t start =
      std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark
          ? kByteOrderMark.size()
          : 0;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n", start);
  if (first == std::string::npos) {
    throw Error(name + ": is empty, and a stored run is the JSON of blendgrid-report --json");
  }
  if (std::strchr("{[\"-0123456789tfn", bytes[first]) == nullptr) {
    throw Error(name +
                ": is not gzip or JSON, and a stored run is the JSON of blendgrid-report --json, "
                "as it is or gzipped");
  }
  // The parser reads past the end in blocks: the padding goes on the end,
  // into the room that reading and unpacking reserved, and the text is
  // parsed where it lies rather than copied.
  const std::size_t length = bytes.size() - start;
  bytes.append(simdjson::SIMDJSON_PADDING, '\0');
  const simdjson::padded_string_view text(bytes.data() + start, length, bytes.size() - start);
  try {
    return readInOnePass(text, wantedKind, name, reading);
  } catch (const ReadWhole&) {
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
    // Read again, memory runs out again if it is to, and is said to.
  }
  // Read again from the start, with a parser of its own: one whose
  // reading stopped on an error keeps it.
  return readOnDemand(text, wantedKind, name);
}

}  // namespace

RunDigest parseStoredRun(std::string bytes, std::optional<RunKind> kind, const std::string& name,
                         Reading reading) {
  try {
    return readUnpacked(std::move(bytes), name, [&](std::string text) {
      return parseText(std::move(text), kind, name, reading);
    });
  } catch (const std::bad_alloc&) {
    throw outOfMemory(name);
  }
}

std::string readStoredRunFile(const std::string& path) {
  try {
    return readWholeFile(path);
  } catch (const std::bad_alloc&) {
    throw outOfMemory(path);
  }
}

RunDigest readStoredRun(const std::string& path, std::optional<RunKind> kind) {
  return parseStoredRun(readStoredRunFile(path), kind, path);
}

StoredRunPair readStoredRunPair(const std::string& runPath, std::optional<RunKind> kind,
                                const std::string& storedPath) {
  // Without a kind given, the stored run is read for whichever kind it is,
  // and read again, once the run's kind is known, where it could not be
  // read or is of another kind: refused then as it is refused when read
  // for the run's kind.
  std::future<RunDigest> stored;
  try {
    stored = std::async(std::launch::async,
                        [&storedPath, kind] { return readStoredRun(storedPath, kind); });
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
    RunDigest run = readStoredRun(runPath, kind);
    RunDigest against = readStoredRun(storedPath, run.kind);
    return {std::move(run), std::move(against)};
  }
  // Should this throw, the stored run's reading is waited for as stored
  // goes, and its outcome dropped.
  RunDigest run = readStoredRun(runPath, kind);
  if (kind) return {std::move(run), stored.get()};
  std::optional<RunDigest> against;
  try {
    against = stored.get();
  } catch (...) {
  }
  if (!against || against->kind != run.kind) against = readStoredRun(storedPath, run.kind);
  return {std::move(run), std::move(*against)};
}

}  // namespace blendgrid
