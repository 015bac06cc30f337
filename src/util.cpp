#include "util.h"

#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Standard input is read from descriptor 0 through this buffer and never
// through the stdio stream, so what the input test polls on the descriptor
// plus what is held here is exactly the input not yet read.
static unsigned char stdin_buffer[4096];
static int32_t stdin_start = 0;
static int32_t stdin_end = 0;

void util_init() {
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);
}

void my_random_init() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int my_random(int n) {
    // glibc's rand() has 31 bits; keeping 15 keeps every result below n.
    const int32_t r = std::rand() & 0x7FFF;
    if (n <= 0) return 0;
    return static_cast<int>(static_cast<double>(r) / 32768.0 * static_cast<double>(n));
}

bool util_input_buffered() {
    return stdin_start < stdin_end;
}

static void read_line_failed() {
    my_fatal("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
}

// Next byte of standard input without taking it, or EOF.
static int peek_stdin() {
    while (stdin_start >= stdin_end) {
        const ssize_t got = read(0, stdin_buffer, sizeof(stdin_buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) read_line_failed();
        if (got == 0) return EOF;
        stdin_start = 0;
        stdin_end = static_cast<int32_t>(got);
    }
    return stdin_buffer[stdin_start];
}

static int next_byte(FILE* stream) {
    if (stream != stdin) {
        const int c = std::getc(stream);
        if (c == EOF && std::ferror(stream)) read_line_failed();
        return c;
    }
    const int c = peek_stdin();
    if (c != EOF) stdin_start++;
    return c;
}

// The reader of both: standard input may be read only while waiting() says
// input waits (null: it may block); another stream always blocks.
static stdin_read read_line_part(FILE* stream, char* buffer, int size, int32_t* length,
                                 bool (*waiting)()) {
    assert(buffer != nullptr && length != nullptr && *length >= 0 && *length < size);
    int32_t stored = *length;
    stdin_read result = stdin_read::line;
    for (;;) {
        if (stored >= size - 1) break;
        if (stream == stdin && stdin_start >= stdin_end && waiting != nullptr && !waiting()) {
            result = stdin_read::partial;
            break;
        }
        const int c = next_byte(stream);
        if (c == EOF) {
            // A last line without its line feed still counts as a line.
            if (stored == 0) result = stdin_read::end;
            break;
        }
        if (c == '\n') {
            // A CR LF line end reads as one LF, as from a text-mode stream; its
            // CR may have come in an earlier read.
            if (stored > 0 && buffer[stored - 1] == '\r') stored--;
            break;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    *length = stored;
    return result;
}

bool my_file_read_line(FILE* stream, char* buffer, int size, int32_t* stored) {
    assert(stream != nullptr && size >= 2);
    int32_t length = 0;
    const bool got_line =
        read_line_part(stream, buffer, size, &length, nullptr) == stdin_read::line;
    if (stored != nullptr) *stored = length;
    return got_line;
}

stdin_read my_stdin_read_line(char* buffer, int size, int32_t* length, bool (*waiting)()) {
    return read_line_part(stdin, buffer, size, length, waiting);
}

bool my_stdin_skip_line(bool (*waiting)()) {
    for (;;) {
        while (stdin_start < stdin_end)
            if (stdin_buffer[stdin_start++] == '\n') return true;
        if (waiting != nullptr && !waiting()) return false;
        if (peek_stdin() == EOF) return true;  // the next read meets the end again
    }
}

void* my_malloc(size_t size) {
    void* address = std::malloc(size);
    if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return address;
}

void my_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
    std::exit(1);
}

bool my_string_equal(const char* string_1, const char* string_2) {
    assert(string_1 != nullptr && string_2 != nullptr);
    for (;; string_1++, string_2++) {
        const int c1 = std::tolower(static_cast<unsigned char>(*string_1));
        const int c2 = std::tolower(static_cast<unsigned char>(*string_2));
        if (c1 != c2) return false;
        if (c1 == '\0') return true;
    }
}

int64_t my_atoll(const char* string) {
    assert(string != nullptr);
    // strtoll skips leading blanks, takes a sign, saturates on overflow and
    // gives 0 when no number starts the text.
    return static_cast<int64_t>(std::strtoll(string, nullptr, 10));
}

static double clock_seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double my_wall_seconds() {
    return clock_seconds(CLOCK_MONOTONIC);
}

// The process clock: on Linux it sums the processor time of all threads.
double my_cpu_seconds() {
    return clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
}

void my_timer_start(stopwatch_t* timer) {
    assert(timer != nullptr);
    timer->is_running = 1;
    timer->real_origin = my_wall_seconds();
    timer->cpu_origin = my_cpu_seconds();
}

double my_timer_elapsed_real(const stopwatch_t* timer) {
    double elapsed = timer->real_accum;
    if (timer->is_running) elapsed += my_wall_seconds() - timer->real_origin;
    return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_elapsed_cpu(const stopwatch_t* timer) {
    double elapsed = timer->cpu_accum;
    if (timer->is_running) elapsed += my_cpu_seconds() - timer->cpu_origin;
    return elapsed < 0.0 ? 0.0 : elapsed;
}
