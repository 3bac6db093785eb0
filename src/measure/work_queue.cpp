#include "measure/work_queue.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "core/error.h"

namespace blendgrid {

WorkQueue::WorkQueue(std::size_t count) : counters_(nullptr), count_(0) {
  if (count > UINT32_MAX) throw Error("cannot hand out more than 2^32 - 1 items of work");
  count_ = static_cast<std::uint32_t>(count);
  void* page =
      mmap(nullptr, sizeof *counters_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    throw Error(std::string("cannot hand out the work: no page to share: ") + std::strerror(errno));
  }
  counters_ = new (page) Counters{{0}, {0}};
  // Only an atomic without a lock works across processes: a lock would be
  // each process's own. ARMv5 (armel) promises none when it is compiled,
  // and its kernel's helpers give one when it runs, so there it is asked
  // then. Elsewhere the compiler knows, and asking would need libatomic.
  if constexpr (!std::atomic<std::uint32_t>::is_always_lock_free) {
    if (!counters_->next.is_lock_free() || !counters_->finished.is_lock_free()) {
      munmap(counters_, sizeof *counters_);
      throw Error("cannot hand out the work: this machine's atomics take a lock");
    }
  }
}

WorkQueue::~WorkQueue() { munmap(counters_, sizeof *counters_); }

std::optional<std::size_t> WorkQueue::take() {
  // Past the end the counter goes on rising, by one a process at most, and
  // says none left every time.
  const std::uint32_t item = counters_->next.fetch_add(1, std::memory_order_relaxed);
  if (item >= count_) return std::nullopt;
  return item;
}

void WorkQueue::finished() { counters_->finished.fetch_add(1, std::memory_order_relaxed); }

std::size_t WorkQueue::finishedCount() const {
  return counters_->finished.load(std::memory_order_relaxed);
}

}  // namespace blendgrid
