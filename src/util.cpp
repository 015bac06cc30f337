#include "util.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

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

// A descriptor left non-blocking by whoever handed it over may have nothing
// yet: a reader that may wait then waits for input, as it would on a
// blocking one.
static void wait_for_stdin() {
    pollfd input = {0, POLLIN, 0};
    while (poll(&input, 1, -1) < 0)
        if (errno != EINTR) read_line_failed();
}

enum class stdin_fill { data, end, none };

// Refills the emptied buffer from descriptor 0; none only where the caller
// may not wait.
static stdin_fill fill_stdin(bool may_wait) {
    assert(stdin_start >= stdin_end);
    for (;;) {
        const ssize_t got = read(0, stdin_buffer, sizeof(stdin_buffer));
        if (got > 0) {
            stdin_start = 0;
            stdin_end = static_cast<int32_t>(got);
            return stdin_fill::data;
        }
        if (got == 0) return stdin_fill::end;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) read_line_failed();
        if (!may_wait) return stdin_fill::none;
        wait_for_stdin();
    }
}

// next_byte()'s answer where standard input has no byte yet and the caller may
// not wait for one.
constexpr int no_byte_yet = EOF - 1;

static int next_byte(FILE* stream, bool may_wait) {
    if (stream != stdin) {
        const int c = std::getc(stream);
        if (c == EOF && std::ferror(stream)) read_line_failed();
        return c;
    }
    if (stdin_start >= stdin_end) {
        const stdin_fill got = fill_stdin(may_wait);
        if (got == stdin_fill::end) return EOF;
        if (got == stdin_fill::none) return no_byte_yet;
    }
    return stdin_buffer[stdin_start++];
}

// The next byte without taking it, or EOF; it may wait.
static int peek_byte(FILE* stream) {
    const int c = next_byte(stream, true);
    if (c == EOF) return EOF;
    if (stream == stdin) {
        stdin_start--;
    } else {
        std::ungetc(c, stream);
    }
    return c;
}

// The reader of both: standard input may be read only while waiting() says
// input waits (null: it may wait); another stream always waits. A buffer
// filled up to a CR takes a LF that follows as that line's end, CR dropped,
// only where line_end_past_full asks for it.
static stdin_read read_line_part(FILE* stream, char* buffer, int size, int32_t* length,
                                 bool (*waiting)(), bool line_end_past_full) {
    assert(buffer != nullptr && length != nullptr && *length >= 0 && *length < size);
    int32_t stored = *length;
    stdin_read result = stdin_read::line;
    for (;;) {
        if (stored >= size - 1) {
            if (line_end_past_full && stored > 0 && buffer[stored - 1] == '\r' &&
                peek_byte(stream) == '\n') {
                next_byte(stream, true);
                stored--;
            }
            break;
        }
        if (stream == stdin && stdin_start >= stdin_end && waiting != nullptr && !waiting()) {
            result = stdin_read::partial;
            break;
        }
        const int c = next_byte(stream, waiting == nullptr);
        if (c == no_byte_yet) {
            result = stdin_read::partial;
            break;
        }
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
        read_line_part(stream, buffer, size, &length, nullptr, true) == stdin_read::line;
    if (stored != nullptr) *stored = length;
    return got_line;
}

stdin_read my_stdin_read_line(char* buffer, int size, int32_t* length, bool (*waiting)()) {
    return read_line_part(stdin, buffer, size, length, waiting, false);
}

bool my_stdin_skip_line(bool (*waiting)()) {
    for (;;) {
        while (stdin_start < stdin_end)
            if (stdin_buffer[stdin_start++] == '\n') return true;
        if (waiting != nullptr && !waiting()) return false;
        const stdin_fill got = fill_stdin(waiting == nullptr);
        if (got == stdin_fill::none) return false;
        if (got == stdin_fill::end) return true;  // the next read meets the end again
    }
}

// One text at a time, so the rest of a text that the output took in part
// goes out before any other thread's.
static std::mutex stdout_lock;
// Held while a non-blocking output has part of a text, so that the end of
// the process waits for its rest; a blocking write is never waited for.
static std::timed_mutex stdout_part_lock;
// How long the end of the process waits for that rest: a controller that has
// stopped reading must not keep the engine alive.
constexpr std::chrono::seconds stdout_close_wait{1};

// A controller that has gone away must not kill the engine by a signal in the
// middle of a search; the write then just fails, and end of input follows.
static void ignore_sigpipe_once() {
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

static bool stdout_is_nonblocking() {
    const int flags = fcntl(1, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// False when the descriptor cannot be waited on; a closed reader shows as
// ready, and the write after it fails.
static bool wait_for_stdout_room() {
    pollfd output = {1, POLLOUT, 0};
    while (poll(&output, 1, -1) < 0)
        if (errno != EINTR) return false;
    return true;
}

void my_stdout_write(const char* text, size_t length) {
    ignore_sigpipe_once();
    const std::lock_guard<std::mutex> one_text(stdout_lock);
    // Keeps a tool's own stdio output ahead of this text, where that output is
    // blocking: on a non-blocking one fflush may give up for want of room. The
    // engine's stdio output is unbuffered and holds nothing here.
    std::fflush(stdout);
    std::unique_lock<std::timed_mutex> part(stdout_part_lock, std::defer_lock);
    const bool nonblocking = stdout_is_nonblocking();
    bool started = false;
    while (length > 0) {
        if (nonblocking && !part.owns_lock()) part.lock();
        const ssize_t written = write(1, text, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return;
            // Not a byte of it out yet: the end of the process need not wait.
            if (!started && part.owns_lock()) part.unlock();
            if (!wait_for_stdout_room()) return;
            continue;
        }
        started = true;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void my_stdout_write(const char* text) {
    my_stdout_write(text, std::strlen(text));
}

void my_stdout_close() {
    // Never released: the process ends right after, with or without it.
    (void)stdout_part_lock.try_lock_for(stdout_close_wait);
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
