// Standard input, output and error kept apart from everything else the
// process opens: a descriptor among 0, 1 and 2 that the caller left closed
// would otherwise be the next file or socket opened, and what the program
// writes to standard output would go into it.
#pragma once

namespace blendgrid {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, the
// way that makes using it fail: write-only for input, read-only for output,
// so that output written there is an error rather than lost. Call it first,
// before anything opens a file. Throws Error if /dev/null cannot be opened.
void openClosedStandardStreams();

}  // namespace blendgrid
