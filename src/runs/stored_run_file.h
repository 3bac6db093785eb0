// A stored run's file, read whole, and its text, unpacked where it is
// gzipped: by libdeflate at once where it can, checked meanwhile by zlib in
// a thread of its own, whose refusal is the one told. Every refusal throws
// Error with one line that names the file and what is wrong, in zlib's
// words where it is the gzip stream.
#pragma once

#include <functional>
#include <string>

#include "runs/run_comparison.h"

namespace blendgrid {

// The whole of a regular file, at most kLargestStoredRun bytes (stored_run.h),
// with room reserved past them for the JSON parser's padding. Opened
// without blocking, so that a FIFO is refused rather than waited on.
std::string readWholeFile(const std::string& path);

// What read makes of the text that bytes hold: the bytes themselves, or,
// where they are gzip, the one gzip stream that they hold unpacked, which
// may be no more than kLargestStoredRun bytes and no gzip stream again. name
// names the file in what is thrown.
RunDigest readUnpacked(std::string bytes, const std::string& name,
                       const std::function<RunDigest(std::string text)>& read);

}  // namespace blendgrid
