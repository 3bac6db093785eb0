// What blendgrid-report's JSON says of where and how it ran, run as a person
// (or make compare, through platforms/run-on.sh) runs it: the platform it
// was built for, how it ran, and which vector paths SDL asked of
// blendgrid-simd-off.so when that is preloaded; and the values of the
// environment that run-on.sh would never write, each refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"

namespace blendgrid {
namespace {

using nlohmann::json;
using testing::environment;
using testing::ProgramResult;
using testing::reportProgram;
using testing::RunOptions;
using testing::runProgram;

bool underEmulator() { return !environment("BLENDGRID_TEST_EMULATOR").empty(); }

// The "run" of a report's JSON, from a run that must not have failed.
json runOf(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> line = {reportProgram()};
  line.insert(line.end(), args.begin(), args.end());
  const ProgramResult run = runProgram(line, options);
  EXPECT_LE(run.exitStatus, 1) << run.err;
  return run.exitStatus >= 0 && run.exitStatus <= 1 ? json::parse(run.out).at("run") : json();
}

TEST(RunSettingTest, TheRunSaysWhereAndHowItRan) {
  const json run = runOf({"--json"});
  EXPECT_EQ(run.at("platform"), environment("EXPECTED_PLATFORM"));
  if (underEmulator()) {
    // run-on.sh says how, as the platform's row of platforms.txt has it.
    EXPECT_NE(run.at("ran"), "natively");
    EXPECT_EQ(run.at("emulator").is_null(), run.at("ran") != "emulated") << run.dump();
  } else {
    EXPECT_EQ(run.at("ran"), "natively");
    EXPECT_EQ(run.at("emulator"), nullptr);
    EXPECT_EQ(run.at("emulator_version"), nullptr);
  }
  // Where the tests run with the classic SDL's vector blitters off
  // (platforms.txt's tests column), run-on.sh preloads the library.
  if (environment("BLENDGRID_PRELOAD").empty()) {
    EXPECT_EQ(run.at("vector_paths"), (json{{"turned_off", false}, {"asked", json::array()}}));
  } else {
    EXPECT_EQ(run.at("vector_paths").at("turned_off"), true);
  }
}

// SDL asks as it first blits: in the report's own process for the twin
// report, and in the sweep's workers too, which the library's set reaches.
TEST(RunSettingTest, WithTheVectorPathsOffTheRunSaysWhatSdlAsked) {
  const std::string shim = environment("BLENDGRID_SIMD_OFF");
  if (shim.empty()) GTEST_SKIP() << "blendgrid-simd-off.so is not built here";
  RunOptions options;
  // run-on.sh preloads BLENDGRID_PRELOAD into the program alone.
  options.environment = {{underEmulator() ? "BLENDGRID_PRELOAD" : "LD_PRELOAD", shim}};
  const json twins = runOf({"--json"}, options);
  const json sweep =
      runOf({"--json", "--sweep", "--destination=XRGB8888", "--jobs=2", "--family=plain"}, options);
  for (const json& run : {twins, sweep}) {
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run.at("vector_paths").at("turned_off"), true);
  }
  const json& asked = twins.at("vector_paths").at("asked");
  EXPECT_EQ(sweep.at("vector_paths").at("asked"), asked);
  const std::string platform = environment("EXPECTED_PLATFORM");
  if (environment("EXPECTED_IMPLEMENTATION") != "classic") {
    // The SDL2-based SDL picks its blitters by SDL 2's own checks.
    EXPECT_EQ(asked, json::array());
  } else if (platform == "amd64" || platform == "i386") {
    EXPECT_NE(std::find(asked.begin(), asked.end(), "SDL_HasMMX"), asked.end()) << asked.dump();
  }
}

TEST(RunSettingTest, AValueThatRunOnDoesNotWriteIsRefusedInOneLine) {
  // run-on.sh sets these itself, whatever the test gives it.
  if (underEmulator()) GTEST_SKIP() << "run-on.sh sets how the program ran";
  struct Refused {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string named;
  };
  const std::string tooLong(200, 'x');
  const std::vector<Refused> cases = {
      {{{"BLENDGRID_RAN", "natively "}}, "BLENDGRID_RAN"},
      {{{"BLENDGRID_RAN", ""}}, "BLENDGRID_RAN"},
      {{{"BLENDGRID_RAN", "emulated"}}, "BLENDGRID_EMULATOR"},
      {{{"BLENDGRID_EMULATOR", "qemu-s390x-static"}}, "BLENDGRID_EMULATOR"},
      {{{"BLENDGRID_RAN", "emulated"}, {"BLENDGRID_EMULATOR", "/usr/bin/qemu-s390x-static"}},
       "BLENDGRID_EMULATOR"},
      {{{"BLENDGRID_RAN", "emulated"}, {"BLENDGRID_EMULATOR", tooLong}}, "BLENDGRID_EMULATOR"},
      {{{"BLENDGRID_RAN", "emulated"},
        {"BLENDGRID_EMULATOR", "qemu-s390x-static"},
        {"BLENDGRID_EMULATOR_VERSION", "7.2\n\x1b[2J"}},
       "BLENDGRID_EMULATOR_VERSION"},
      {{{"BLENDGRID_RAN", "through its loader"}, {"BLENDGRID_EMULATOR_VERSION", "7.2"}},
       "BLENDGRID_EMULATOR_VERSION"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.named);
    RunOptions options;
    options.environment = c.environment;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json"},
          std::vector<std::string>{"--sweep", "--destination=RGB565"}}) {
      std::vector<std::string> line = {reportProgram()};
      line.insert(line.end(), args.begin(), args.end());
      const ProgramResult run = runProgram(line, options);
      EXPECT_EQ(run.exitStatus, 2) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("blendgrid-report: the environment's ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      // A value of any length is shown by its start alone.
      EXPECT_EQ(run.err.find(tooLong), std::string::npos) << run.err;
    }
  }
  // What run-on.sh writes is taken.
  RunOptions emulated;
  emulated.environment = {
      {"BLENDGRID_RAN", "emulated"},
      {"BLENDGRID_EMULATOR", "qemu-s390x-static"},
      {"BLENDGRID_EMULATOR_VERSION", "7.2.22 (Debian 1:7.2+dfsg-7+deb12u18+b3)"}};
  const json run = runOf({"--json"}, emulated);
  EXPECT_EQ(run.at("ran"), "emulated");
  EXPECT_EQ(run.at("emulator"), "qemu-s390x-static");
  EXPECT_EQ(run.at("emulator_version"), "7.2.22 (Debian 1:7.2+dfsg-7+deb12u18+b3)");
}

}  // namespace
}  // namespace blendgrid
