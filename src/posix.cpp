#include "posix.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>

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

// ===========================================================================
// Threads
// ===========================================================================

static bool start_thread(void* (*body)(void*), void* argument, pthread_t* thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    bool started = pthread_attr_setstacksize(&attributes, posix_stack_size) == 0 &&
                   pthread_create(thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

bool posix_thread_start(void* (*body)(void*), void* argument) {
    pthread_t thread;
    if (!start_thread(body, argument, &thread)) return false;
    pthread_detach(thread);
    return true;
}

static void* run_plain_body(void* argument) {
    // A function pointer travels through void* only by way of a holder.
    (*static_cast<void (**)()>(argument))();
    return nullptr;
}

bool posix_run_with_large_stack(void (*body)()) {
    pthread_t thread;
    if (!start_thread(run_plain_body, &body, &thread)) return false;
    pthread_join(thread, nullptr);
    return true;
}

void posix_wake(posix_wake_t* wake) {
    {
        std::lock_guard<std::mutex> hold(wake->mutex);
        wake->count++;
    }
    wake->condition.notify_one();
}

uint64_t posix_wait_wake(posix_wake_t* wake, uint64_t seen) {
    std::unique_lock<std::mutex> hold(wake->mutex);
    wake->condition.wait(hold, [&] { return wake->count != seen; });
    return wake->count;
}

int posix_processor_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0) {
        const int count = CPU_COUNT(&cpus);
        if (count > 0) return count;
    }
    const int64_t online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
