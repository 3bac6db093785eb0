/*
 * Expands one compact line of family cases into a DigestedCase for every alpha of its family. read
 * first gathers the fields into a Line, then has checkLine hold them against each other, and only
 * then builds the cases. Checks that depend on the family wait for checkLine, so the fields can be
 * read without knowing it. Lists that may grow are capped while they are read. Findings and RLE
 * flags are checked for form, but do not enter the cases.
 */
#include "runs/family_line_reader.h"

#include "runs/case_reader.h"
#include "runs/header_reader.h"

namespace blendgrid {
namespace {

using Value = json::value;

constexpr const char* kAlphasWanted = "two alphas, the first and the last, are wanted";
constexpr const char* kEntryWanted = "an alpha and the values at the three points are wanted";
constexpr const char* kIdealsWanted = "the ideals at the three points are wanted";

}  // namespace

FamilyLineReader::FamilyLineReader(const Walker& walk, std::int64_t schema) : walk_(walk) {
  for (const std::string_view name :
       namesOf(fields::kDestination, fields::kConversion, fields::kFamily, fields::kSourceFormat,
               fields::kColour, fields::kAlphas, fields::kSourceChecksums, fields::kStoredByAlpha,
               fields::kPointsByAlpha, fields::kFindings)) {
    required_.push_back(name);
  }
  // A document of an older schema is not asked for ideals; its cases then leave read without
  // holdsIdeals being set.
  if (schema >= kIdealsSchema) required_.push_back(fields::kIdealsByAlpha.name);
}

void FamilyLineReader::read(Value v, const Path& path, std::vector<DigestedCase>& cases,
                            std::vector<bool>& withPoints, std::vector<std::string>& names) const {
  Line line;
  walk_.readObject(
      v, path, required_, namesOf(fields::kRleAfterBlit),
      [&](std::string_view key, Value value, const Path& at) { readField(key, value, at, line); });
  // Must come before the cases are built: the loop below subscripts the line's lists without
  // checks and relies on the lengths and the order confirmed here.
  checkLine(line, path);

  const auto family = static_cast<BlitFamily>(line.values[axisOf(FamilyAxis::Family)]);
  const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(family));
  // A family with one level has the alpha 255 alone; any other starts at 0.
  const std::int64_t first = levels == 1 ? 255 : 0;
  const std::size_t drawn = familyRow(family).perPixelAlpha ? levels : 1;
  // Done only after the line has passed its checks, so that a faulty line adds no name.
  line.values[axisOf(FamilyAxis::Destination)] =
      destinationPlace(walk_, line.destination, names, path);
  // One cursor is enough because the alphas of the points rise. With entries for 12 and 40, cases
  // 0 to 11 get none, case 12 takes entry 0, and the cursor then waits at entry 1 until 40.
  std::size_t next = 0;  // of points
  for (std::size_t i = 0; i < levels; ++i) {
    const std::int64_t alpha = first + static_cast<std::int64_t>(i);
    // In kFamilyCaseSpace the alpha itself is the value on its axis, so the one case of a family
    // without alpha stands at 255. A FamilyRecord's index differs in this: it counts no alpha for
    // such a family.
    line.values[axisOf(FamilyAxis::Alpha)] = static_cast<std::size_t>(alpha);
    DigestedCase c;
    for (std::size_t a = 0; a < line.values.size(); ++a) {
      c.index += line.values[a] * kFamilyCaseSpace.stride(a);
    }
    // Where the source is drawn alike at every alpha, all the line's cases share its one checksum.
    c.digest.checksums[0] = Checksums{line.sources[drawn == 1 ? 0 : i], line.stored[i], 0};
    const bool own = next < line.points.size() && line.points[next].first == alpha;
    if (own) {
      for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
        c.digest.values[p][0] = line.points[next].second[p];
      }
      if (line.idealsGiven) {
        for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
          // Ideals have no alpha of their own and go by the same cursor as the points; checkLine
          // has made sure that there are as many of them.
          c.digest.ideals[p] = line.ideals[next][p];
        }
        c.digest.holdsIdeals = true;
      }
      ++next;
    }
    cases.push_back(c);
    // Grows in step with cases, one flag for each, so the two must be added to together. A false
    // flag tells the caller that the digest's points are unfilled and have to come from the case
    // that this one follows.
    withPoints.push_back(own);
  }
}

void FamilyLineReader::readField(std::string_view key, Value v, const Path& path,
                                 Line& line) const {
  if (key == fields::kDestination.name) {
    line.destination = destinationNameOf(walk_, v, path);
  } else if (key == fields::kConversion.name || key == fields::kFamily.name ||
             key == fields::kSourceFormat.name) {
    // The field has the same name as its axis, so one branch serves all three.
    const std::size_t a = kFamilyCaseSpace.axisNamed(key);
    line.values[a] = namedValue(walk_, kFamilyCaseSpace.axis(a), v, path);
  } else if (key == fields::kColour.name) {
    line.values[axisOf(FamilyAxis::Colour)] =
        colourValue(walk_, walk_.read(v, path, fields::kColour), path);
  } else if (key == fields::kAlphas.name) {
    readAlphas(v, path, line);
  } else if (key == fields::kSourceChecksums.name) {
    readChecksums(v, path, fields::kSourceChecksums, line.sources);
  } else if (key == fields::kStoredByAlpha.name) {
    readChecksums(v, path, fields::kStoredByAlpha, line.stored);
  } else if (key == fields::kPointsByAlpha.name) {
    walk_.readArray(v, path, [&](Value entry, const Path& at) {
      // Tested before the entry is read, so an overlong list fails at its first surplus entry and
      // is not stored first.
      if (static_cast<std::int64_t>(line.points.size()) == fields::kPointsByAlpha.most) {
        walk_.fail(path, "more than 256 cases' points");
      }
      readPointEntry(entry, at, line);
    });
  } else if (key == fields::kIdealsByAlpha.name) {
    // Set even for an empty list, which is right for a line none of whose cases has points of its
    // own.
    line.idealsGiven = true;
    walk_.readArray(v, path, [&](Value entry, const Path& at) {
      if (static_cast<std::int64_t>(line.ideals.size()) == fields::kIdealsByAlpha.most) {
        walk_.fail(path, "more than 256 cases' ideals");
      }
      readIdealEntry(entry, at, line);
    });
  } else if (key == fields::kRleAfterBlit.name) {
    readRleFlags(v, path, line);
  } else if (key == fields::kFindings.name) {
    walk_.readArray(v, path, [&](Value f, const Path& at) {
      if (static_cast<std::int64_t>(line.findings.size()) == fields::kFindings.most) {
        walk_.fail(path, "more than 256 findings");
      }
      // Only the alpha is kept, for checkLine to test the order; the rest of a finding is checked
      // and dropped.
      line.findings.push_back(readFinding(f, at));
    });
  }
}

void FamilyLineReader::readAlphas(Value v, const Path& path, Line& line) const {
  std::size_t n = 0;
  walk_.readArray(v, path, [&](Value a, const Path& at) {
    // Stops a third alpha before it is written past the array's end; the test after the loop
    // catches too few.
    if (n == line.alphas.size()) walk_.fail(path, kAlphasWanted);
    line.alphas[n++] = walk_.read(a, at, fields::kAlpha);
  });
  if (n != line.alphas.size()) walk_.fail(path, kAlphasWanted);
}

// Serves both checksum lists. Only the upper limit is tested here, since the exact length depends
// on the family, which may not have been read yet.
void FamilyLineReader::readChecksums(Value v, const Path& path, const ArrayField& field,
                                     std::vector<Uint32>& list) const {
  walk_.readArray(v, path, [&](Value c, const Path& at) {
    if (static_cast<std::int64_t>(list.size()) == field.most) {
      walk_.fail(path, "more than 256 checksums");
    }
    list.push_back(walk_.checksum(c, at));
  });
}

void FamilyLineReader::readPointEntry(Value v, const Path& path, Line& line) const {
  // The reference stays good while the entry is read, as nothing is added to line.points
  // meanwhile.
  std::pair<std::int64_t, AtPoints>& entry = line.points.emplace_back();
  std::size_t n = 0;
  walk_.readArray(v, path, [&](Value item, const Path& at) {
    // Item 0 is the alpha and the next ones are the points, hence n - 1: with three points, items
    // 1 to 3 fill places 0 to 2 and an item 4 fails.
    if (n == 0) {
      entry.first = walk_.read(item, at, fields::kAlpha);
    } else if (n <= kFamilyPoints.size()) {
      entry.second[n - 1] = walk_.rgba(item, at);
    } else {
      walk_.fail(path, kEntryWanted);
    }
    ++n;
  });
  if (n != 1 + kFamilyPoints.size()) walk_.fail(path, kEntryWanted);
}

void FamilyLineReader::readIdealEntry(Value v, const Path& path, Line& line) const {
  AtPoints& ideals = line.ideals.emplace_back();
  const std::size_t n = walk_.readArray(v, path, [&](Value item, const Path& at) {
    // The bound is tested before the write below, whose subscript is unchecked.
    if (at.index == kFamilyPoints.size()) walk_.fail(path, kIdealsWanted);
    ideals[at.index] = walk_.read(item, at, fields::kFamilyIdeal);
  });
  if (n != kFamilyPoints.size()) walk_.fail(path, kIdealsWanted);
}

void FamilyLineReader::readRleFlags(Value v, const Path& path, Line& line) const {
  // Noted apart from the count, so that checkLine can tell an empty list from a missing field.
  line.rleGiven = true;
  walk_.readArray(v, path, [&](Value b, const Path& at) {
    if (static_cast<std::int64_t>(line.rleFlags) == fields::kRleAfterBlit.most) {
      walk_.fail(path, "more than 256 flags");
    }
    // Checked to be a boolean and then only counted, as no case holds the flag's value.
    walk_.boolean(b, at);
    ++line.rleFlags;
  });
}

// Holds the fields of a line against each other once all have been read. The family comes first,
// because the number of alphas, of checksums and of flags all follow from it.
void FamilyLineReader::checkLine(const Line& line, const Path& path) const {
  const auto family = static_cast<BlitFamily>(line.values[axisOf(FamilyAxis::Family)]);
  const auto source = static_cast<SourceFormat>(line.values[axisOf(FamilyAxis::Source)]);
  const BlitFamilyRow& row = familyRow(family);
  if (!familyApplies(family, source)) {
    walk_.fail(
        path / fields::kSourceFormat.name,
        std::string("the family ") + row.name + " has no cases from " + sourceRow(source).name);
  }
  const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(family));
  const std::int64_t first = levels == 1 ? 255 : 0;
  if (line.alphas[0] != first || line.alphas[1] != 255) {
    walk_.fail(path / fields::kAlphas.name, levels == 1
                                                ? "[255, 255] is wanted: the family has one alpha"
                                                : "[0, 255] is wanted: the family has every alpha");
  }
  if (line.stored.size() != levels) {
    walk_.fail(path / fields::kStoredByAlpha.name,
               "a checksum for each of the " + std::to_string(levels) + " alphas is wanted");
  }
  // The same rule by which read picks its source checksum; the two must change together.
  const std::size_t drawn = row.perPixelAlpha ? levels : 1;
  if (line.sources.size() != drawn) {
    walk_.fail(path / fields::kSourceChecksums.name,
               drawn == 1 ? "one checksum is wanted: the source is drawn alike at every alpha"
                          : "a checksum for each alpha is wanted: the source is drawn by alpha");
  }
  // The first half catches both a missing list in an RLE family and a list in a family without
  // RLE; the second half, a list of the wrong length.
  if (row.rle != line.rleGiven || (line.rleGiven && line.rleFlags != levels)) {
    walk_.fail(path / fields::kRleAfterBlit.name,
               row.rle ? "a flag for each alpha is wanted" : "the family has no RLE");
  }
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    const std::int64_t alpha = line.points[i].first;
    // Strictly rising, so an alpha given twice fails too: 12 then 40 passes, 12 then 12 fails at
    // the second entry. Were this let through, the cursor in read would stop at the entry out of
    // order and leave the later ones unused.
    if (alpha < first || (i > 0 && alpha <= line.points[i - 1].first)) {
      walk_.fail((path / fields::kPointsByAlpha.name)[i],
                 "the alphas must rise, each of the family's");
    }
  }
  if (line.idealsGiven && line.ideals.size() != line.points.size()) {
    walk_.fail(
        path / fields::kIdealsByAlpha.name,
        "an entry for each of \"" + std::string(fields::kPointsByAlpha.name) + "\" is wanted");
  }
  for (std::size_t i = 0; i < line.findings.size(); ++i) {
    // The same strict order as for the points, so a case has at most one entry of findings.
    if (line.findings[i] < first || (i > 0 && line.findings[i] <= line.findings[i - 1])) {
      walk_.fail((path / fields::kFindings.name)[i], "the alphas must rise, each of the family's");
    }
  }
}

// Checks the form of a count of pixels and keeps nothing of it. The caller's list says whether the
// largest difference belongs to it as well.
void FamilyLineReader::readPixels(Value v, const Path& path,
                                  std::initializer_list<std::string_view> required) const {
  walk_.readObject(v, path, required, [&](std::string_view key, Value value, const Path& at) {
    if (key == fields::kPixels.name) walk_.read(value, at, fields::kPixels);
    if (key == fields::kLargest.name) walk_.read(value, at, fields::kLargest);
    if (key != fields::kFirstPixel.name) return;
    const auto n =
        static_cast<std::int64_t>(walk_.readArray(value, at, [&](Value c, const Path& here) {
          // A third number fails here, and fewer than two after the loop.
          if (static_cast<std::int64_t>(here.index) == fields::kFirstPixel.most) {
            walk_.fail(at, "x and y are wanted");
          }
          // Both coordinates must lie within the disc's corner, so the last one allowed is
          // kDiscCorner - 1.
          walk_.integer(c, here, 0, kDiscCorner - 1);
        }));
    if (n != fields::kFirstPixel.most) walk_.fail(at, "x and y are wanted");
  });
}

void FamilyLineReader::readRefusal(Value v, const Path& path) const {
  walk_.readObject(v, path, namesOf(fields::kRefusalStatus, fields::kMessage),
                   [&](std::string_view key, Value value, const Path& at) {
                     if (key == fields::kRefusalStatus.name) {
                       walk_.read(value, at, fields::kRefusalStatus);
                     }
                     // The limit is in bytes and not in characters; a message of exactly that many
                     // passes.
                     if (key == fields::kMessage.name &&
                         static_cast<std::int64_t>(walk_.read(value, at, fields::kMessage).size()) >
                             fields::kMessage.most) {
                       walk_.fail(
                           at, "longer than " + std::to_string(fields::kMessage.most) + " bytes");
                     }
                   });
}

std::int64_t FamilyLineReader::readFinding(Value v, const Path& path) const {
  // Replaced in any finding that is read through, since the alpha is a required field.
  std::int64_t alpha = -1;
  walk_.readObject(
      v, path, namesOf(fields::kAlpha),
      namesOf(fields::kRefused, fields::kUnlikeReference, fields::kUnlikePlainTwin,
              fields::kKeyedChanged, fields::kAlphaUnlikePromise),
      [&](std::string_view key, Value value, const Path& at) {
        if (key == fields::kAlpha.name) {
          alpha = walk_.read(value, at, fields::kAlpha);
        } else if (key == fields::kRefused.name) {
          readRefusal(value, at);
        } else if (key == fields::kUnlikeReference.name || key == fields::kUnlikePlainTwin.name) {
          readPixels(value, at,
                     {fields::kPixels.name, fields::kFirstPixel.name, fields::kLargest.name});
        } else {
          // The keyed and the promised alpha checks count pixels without measuring a difference,
          // so "largest" is not among their fields.
          readPixels(value, at, {fields::kPixels.name, fields::kFirstPixel.name});
        }
      });
  return alpha;
}

}  // namespace blendgrid
