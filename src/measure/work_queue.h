// Work items handed out to forked processes one at a time, each to
// whichever process asks first, so that a process that happens to run
// slower takes fewer rather than holding the rest up. The next item is a
// counter in a page that the processes share, made before they start: it
// costs no descriptor, so that any number of them still starts under a
// small limit of open files. A second counter there says how many are
// done, for a progress that the process that made it can show.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace blendgrid {

class WorkQueue {
 public:
  // Items 0 to count - 1, in rising order. Throws Error if the page cannot
  // be made.
  explicit WorkQueue(std::size_t count);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // The next item, or none when every one has been taken.
  std::optional<std::size_t> take();

  // Says that an item taken is done, and how many are, in any process.
  void finished();
  std::size_t finishedCount() const;
  std::size_t size() const { return count_; }

 private:
  struct Counters {
    std::atomic<std::uint32_t> next;
    std::atomic<std::uint32_t> finished;
  };
  Counters* counters_;
  std::uint32_t count_;
};

}  // namespace blendgrid
