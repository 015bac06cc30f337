// The platform layer: the non-blocking input test, threads with a large
// stack, the wake-up counter the helpers sleep on, and the processor count.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// ===========================================================================
// Input test
// ===========================================================================

// True when a read of standard input would find data, or its end, without
// waiting: bytes already read but not consumed count, then a poll of
// descriptor 0 where readable, hang-up and error all count. Thread 0 only.
bool input_available();

// ===========================================================================
// Threads
// ===========================================================================

// Every search thread recurses a few hundred plies with move lists in each
// frame; the default stacks are too small for that.
constexpr size_t posix_stack_size = size_t(64) << 20;

// Starts body(argument) on a new detached thread with posix_stack_size of
// stack. False when the thread could not be created.
bool posix_thread_start(void* (*body)(void*), void* argument);

// Runs body on a new thread with posix_stack_size of stack and waits for it.
// False (and body not run) when the thread could not be created.
bool posix_run_with_large_stack(void (*body)());

// A sleeping thread's wake-up counter: a wake given before the sleeper gets
// to sleep is kept in the count, so it is never lost.
struct posix_wake_t {
    std::mutex mutex;
    std::condition_variable condition;
    uint64_t count = 0;
};

void posix_wake(posix_wake_t* wake);
// Sleeps until the count differs from `seen`; returns the new count.
uint64_t posix_wait_wake(posix_wake_t* wake, uint64_t seen);

// The processors this process may run on (its affinity mask), else the
// online count; never 0.
int posix_processor_count();
