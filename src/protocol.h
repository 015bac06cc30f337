// The engine's side of the UCI conversation: protocol output, the command
// loop, "go" and the best-move reply, one-time initialisation and the profile run.
#pragma once

#include <cinttypes>
#include <cstdint>

// ===========================================================================
// Protocol output
// ===========================================================================

constexpr int send_buffer_size = 4096;  // bytes of one line, its string end included

// Formats one protocol line (without its newline) and writes it, newline
// added, to standard output in a single write, so lines of different threads
// never mix. A line longer than the buffer is cut. Outside text goes in
// through "%s", never as the format. Callable from any thread.
void send(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests capture the lines here instead of standard output: when set, each
// formatted line (without newline) goes to the hook and nothing is written.
// Set it before any search thread runs.
extern void (*send_capture_hook)(const char* line);
