#include "util.h"

#include <cstdarg>
#include <cstdlib>

void util_init() {}
void my_random_init() {}
int my_random(int) { return 0; }
bool my_file_read_line(FILE*, char*, int) { return false; }
bool util_input_buffered() { return false; }
void* my_malloc(size_t size) { return std::malloc(size); }
void my_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::exit(1);
}
bool my_string_equal(const char*, const char*) { return false; }
int64_t my_atoll(const char*) { return 0; }
void my_timer_start(stopwatch_t*) {}
double my_timer_elapsed_real(const stopwatch_t*) { return 0.0; }
double my_timer_elapsed_cpu(const stopwatch_t*) { return 0.0; }
double my_wall_seconds() { return 0.0; }
double my_cpu_seconds() { return 0.0; }
