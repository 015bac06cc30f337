// devtool bench smp: the whole engine ("go depth N" through the shell) on the
// bench positions with 1, 4 and 8 threads: time to the depth and node rate.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devtool.h"
#include "fen.h"
#include "option.h"
#include "posix.h"
#include "protocol.h"
#include "search.h"
#include "trans.h"
#include "util.h"

// Declared here and not in devtool.h, so it has to be kept equal to the definition in
// devtool_search.cpp by hand.
const char* const* devtool_bench_search_fens(int* count);

namespace {

constexpr int smp_default_depth = 10;
constexpr int smp_thread_counts[] = {1, 4, 8};

// Held at file level because smp_go, run as a plain function on the large stack, can take no
// argument.
int smp_depth = smp_default_depth;

void smp_go() {
    // A writable buffer holds the command text, for example "go depth 10" at the default depth.
    char line[32];
    std::snprintf(line, sizeof(line), "go depth %d", smp_depth);
    parse_go(line);
}

int run_bench_smp(int argc, char** argv) {
    if (argc >= 1) smp_depth = std::atoi(argv[0]);
    if (smp_depth < 1 || smp_depth >= iteration_limit) {
        std::fprintf(stderr, "devtool: depth must be 1..%d\n", iteration_limit - 1);
        return 2;
    }
    // main has already built these tables, so this call returns at once.
    devtool_tables_init();
    option_init();
    trans_init(&trans_table);
    // With the own book off, no position can be answered by a book move in place of a search.
    option_set("OwnBook", "false");
    // Start-up runs with 8 threads, the largest entry of smp_thread_counts; the loop below sets
    // each count for itself.
    option_set("Max threads", "8");
    init_threads(true);
    init();
    // The progress lines would drown the figures.
    send_capture_hook = [](const char*) {};

    int count = 0;
    const char* const* fens = devtool_bench_search_fens(&count);
    std::printf("depth %d, %d positions, %d processors\n", smp_depth, count,
                posix_processor_count());
    for (const int threads : smp_thread_counts) {
        char value[8];
        std::snprintf(value, sizeof(value), "%d", threads);
        option_set("Max threads", value);
        // Applies the new option value; the loops and the output below then use thread_count, not
        // the requested number.
        init_threads(true);
        uint64_t total = 0;
        double seconds = 0.0;
        for (int i = 0; i < count; i++) {
            // Cleared for each position and outside the clock, so neither an earlier position nor
            // an earlier thread count can shorten a search.
            trans_clear(&trans_table);
            board_from_fen(&search_request.board, fens[i]);
            const double start = my_wall_seconds();
            posix_run_with_large_stack(smp_go);
            seconds += my_wall_seconds() - start;
            // The work is spread over the threads, so the node count is the sum of all their
            // counters.
            for (int t = 0; t < thread_count; t++) total += thread_state[t].nodes.get();
        }
        std::printf("threads %2d: time to depth %8.3f s, nodes %12" PRIu64 ", nodes/s %10.0f\n",
                    thread_count, seconds, total, seconds > 0.0 ? double(total) / seconds : 0.0);
    }
    send_capture_hook = nullptr;
    return 0;
}

const devtool_registration smp_commands[] = {
    {"bench smp", run_bench_smp,
     "[DEPTH]: whole engine, go depth on the bench positions with 1, 4, 8 threads"},
};

}  // namespace
