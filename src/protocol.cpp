#include "protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// ===========================================================================
// Protocol output
// ===========================================================================

void (*send_capture_hook)(const char* line) = nullptr;

// A controller that has gone away must not kill the engine by a signal in the
// middle of a search; the write then just fails, and end of input follows.
static void ignore_sigpipe_once() {
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

void send(const char* format, ...) {
  // One byte more than the line for the newline, so a cut line keeps it.
  char send_buffer[send_buffer_size + 1];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(send_buffer, send_buffer_size, format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (length > send_buffer_size - 1) length = send_buffer_size - 1;

  if (send_capture_hook != nullptr) {
    send_buffer[length] = '\0';
    send_capture_hook(send_buffer);
    return;
  }

  ignore_sigpipe_once();
  send_buffer[length] = '\n';
  const char* rest = send_buffer;
  size_t left = static_cast<size_t>(length) + 1;
  while (left > 0) {
    const ssize_t written = write(1, rest, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the controller is gone; nothing else can be done here
    }
    rest += written;
    left -= static_cast<size_t>(written);
  }
}
