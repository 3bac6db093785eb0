#include "core/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/error.h"

namespace blendgrid {

void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open.
    const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd) {
      const int error = errno;
      if (opened >= 0) close(opened);
      throw Error("cannot open /dev/null for a closed standard stream: " +
                  std::string(std::strerror(opened >= 0 ? EBADF : error)));
    }
  }
}

}  // namespace blendgrid
