// The family sweep's findings (family_summary.h) as text within 80
// columns: what each check found, summed family by family over every
// destination, then destination by destination over every family. Which
// cases they are, the JSON says.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "measure/destinations.h"
#include "measure/family_summary.h"

namespace blendgrid {

std::string familyFindingsText(const std::vector<FamilyFindings>& findings,
                               const std::vector<DestinationRecord>& destinations);

}  // namespace blendgrid
