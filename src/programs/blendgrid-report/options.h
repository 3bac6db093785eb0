// blendgrid-report's command line: what each option asks for, checked whole
// before anything is measured or read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "case_key.h"
#include "measure/destinations.h"
#include "measure/family_sweep.h"
#include "measure/sweep_workers.h"

namespace blendgrid::cli {

constexpr const char* kProgram = "blendgrid-report";

struct Options {
  bool json = false;
  bool sweep = false;
  std::size_t jobs = defaultJobs();  // the sweep's worker processes
  DestinationSelection destinations = everyDestination();
  bool destinationsChosen = false;  // by --destination, which details each
  // The blit families and their sources that the sweep measures beside its
  // per-pixel cases, and whether --family or --source chose them.
  FamilySelection families = withTheSweep(everyFamilyAndSource());
  bool familiesChosen = false;
  bool sourcesChosen = false;
  std::optional<std::string> imagePath;
  std::optional<std::string> diffImagePath;    // the twin pairs' picture
  std::optional<std::string> sweepImagePath;   // the sweep's picture
  std::optional<std::string> againstPath;      // a stored run to compare this one with
  std::optional<std::string> runPath;          // a stored run to take as this one, unmeasured
  std::optional<std::string> matrixDirectory;  // stored runs of every platform, to tabulate
  // The page of whatever the run prints, the report or the comparison; for
  // the matrix, its page, with each comparison's page beside it.
  std::optional<std::string> htmlPath;
  // A case to write a standalone C program of, in place of a report.
  std::optional<NamedCase> reproduce;
  // With a comparison: a program for the first case of each kind of
  // difference on each destination and blit family, written into it.
  std::optional<std::string> reproduceDirectory;

  // Whether the run measures the blit families: for the sweep's report, its
  // comparison, or its picture.
  bool measuresFamilies() const { return sweep || sweepImagePath.has_value(); }
  // Whether the run measures the sweep: for its report, or for its picture.
  bool measuresSweep() const { return sweep || sweepImagePath.has_value(); }
};

enum class Request { Run, Help, Version, Usage };

struct CommandLine {
  Request request = Request::Run;
  Options options;
  std::string problem;  // for Usage, unless getopt_long has said it already
};

CommandLine parseCommandLine(int argc, char* argv[]);

// What is said of a value that is refused: cut short, since the value may
// be any size. It is made printable once, with the rest of the line, where
// the line is said (main).
std::string echoed(const std::string& value);

// The text of --help.
std::string usageText();

}  // namespace blendgrid::cli
