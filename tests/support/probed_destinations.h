// Test support: the real destinations, probed once as a test program starts,
// before any test has made and freed the large blocks that would leave a
// heap in which a forked probe of a faulty screen mode is no longer safe
// (see probeDestinations). Include it in one file of a test program.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "measure/destinations.h"

namespace blendgrid::testing {

class ProbedDestinations : public ::testing::Environment {
 public:
  void SetUp() override { records() = probeDestinations(everyDestination()); }
  static std::vector<DestinationRecord>& records() {
    static std::vector<DestinationRecord> probed;
    return probed;
  }
};

// Every destination as SDL gives it here.
inline const std::vector<DestinationRecord>& probedDestinations() {
  return ProbedDestinations::records();
}

// gtest owns the environment.
inline ::testing::Environment* const kProbedDestinations =
    ::testing::AddGlobalTestEnvironment(new ProbedDestinations);

}  // namespace blendgrid::testing
