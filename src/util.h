// Small services every module uses: streams, random numbers, line input,
// allocation, fatal errors, text helpers and the search stopwatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One per search thread; times in seconds.
struct stopwatch_t {
    double real_origin;
    double cpu_origin;
    double real_accum;
    double cpu_accum;
    uint8_t is_running;
};

void util_init();

void my_random_init();
// A value in 0..n-1 for n >= 1, and 0 for n <= 0.
int my_random(int n);

// Reads one line without its line end (a CR right before the LF goes too,
// also where the CR fills the buffer and the LF is the byte after it).
// False at end of input. Standard input is read from descriptor 0 through a
// buffer of this module, so a poll of the descriptor must also ask
// util_input_buffered(). When length is given it receives the bytes stored,
// which a line holding NUL bytes needs.
bool my_file_read_line(FILE* stream, char* buffer, int size, int32_t* length = nullptr);
// How a read of a standard input line ended: the whole line, a part of it
// (the input ran dry first), or the end of input before any byte of it.
enum class stdin_read { line, partial, end };
// Goes on with a standard input line whose first *length bytes are already in
// buffer: up to its line feed (dropped, with a CR right before it), size - 1
// bytes (a CR in the last one stays, whatever follows), or the end of input;
// *length then holds the bytes stored. The descriptor is read only while
// waiting() says input waits (null: it may block), so a caller that must not
// block gets a part back, to go on with; so does one whose descriptor was
// left non-blocking and has nothing yet.
stdin_read my_stdin_read_line(char* buffer, int size, int32_t* length, bool (*waiting)());
// True when standard input bytes are held in this module's buffer, unread.
bool util_input_buffered();
// Drops standard input up to and including the next line feed. The descriptor
// is read only while waiting() says input waits (null: it may block), so a
// caller that must not block gets back at once when the input runs dry.
// True when the line feed, or the end of input, was reached.
bool my_stdin_skip_line(bool (*waiting)());

// Writes text to standard output whole and in one piece against other
// threads' texts. Where a non-blocking output has no room yet it waits for
// room, as a blocking one would; a write error (the controller is gone)
// drops the rest. Callable from any thread.
void my_stdout_write(const char* text, size_t length);
void my_stdout_write(const char* text);
// Before the process ends at once: waits, a second at most, for the rest of a
// text that a non-blocking output has taken in part; once that is out, no
// other text starts there.
void my_stdout_close();

void* my_malloc(size_t size);
[[noreturn]] void my_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool my_string_equal(const char* string_1, const char* string_2);
int64_t my_atoll(const char* string);

void my_timer_start(stopwatch_t* timer);
// Readings of a stopwatch, clamped at 0.
double my_timer_elapsed_real(const stopwatch_t* timer);
double my_timer_elapsed_cpu(const stopwatch_t* timer);

// The clocks themselves, in seconds.
double my_wall_seconds();
double my_cpu_seconds();
