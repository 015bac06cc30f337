#include "posix.h"

#include <cerrno>

#include <poll.h>

#include "util.h"

// ===========================================================================
// Input test
// ===========================================================================

bool input_available() {
  // The line reader keeps its own buffer; a command in it is invisible to poll.
  if (util_input_buffered()) return true;
  pollfd input = {0, POLLIN, 0};
  for (;;) {
    const int ready = poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    // A failed poll counts as waiting input: the read that follows meets the
    // error or the end and ends the process, rather than the search never
    // hearing its controller again.
    if (ready < 0) return true;
    return ready > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
}
