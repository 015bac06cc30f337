// devtool commands of the search: a fixed-depth search of one position, and
// the search speed benchmark.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "devtool.h"
#include "fen.h"
#include "move.h"
#include "option.h"
#include "posix.h"
#include "protocol.h"
#include "search.h"
#include "trans.h"
#include "util.h"

namespace {

constexpr int tool_hash_mb = 16;

// What the engine's one-time initialisation sets up for a search, on one thread.
void search_tool_init() {
    static bool done = false;
    if (done) return;
    done = true;
    option_init();
    trans_init(&trans_table);
    trans_alloc_mb(&trans_table, tool_hash_mb);
    // One thread, set before devtool_eval_tables_init sets up the threads' caches. This is why
    // run_bench_search can read its node count from thread_state[0] alone.
    thread_count = 1;
    devtool_eval_tables_init();
}

// A fixed-depth search of the request's position with a fresh table.
void search_fixed_depth(int depth) {
    // With the table and the search state cleared, nothing carries over from the position searched
    // before, so a result does not depend on the order of the positions. The caller must have
    // filled search_request.board and run search_tool_init.
    trans_clear(&trans_table);
    search_clear();
    search_request.depth_capped = true;
    search_request.depth_cap = depth;
    // search_single is handed over as a plain function without arguments, so the position and the
    // depth reach it through search_request.
    posix_run_with_large_stack(search_single);
}

int run_search(int argc, char** argv) {
    if (argc < 2) return 2;
    const int depth = std::atoi(argv[0]);
    // A depth that is no number reads as 0 and is refused here as well. The test comes before
    // search_tool_init, so a wrong argument costs no table allocation.
    if (depth < 1 || depth >= iteration_limit) {
        std::fprintf(stderr, "devtool: depth must be 1..%d\n", iteration_limit - 1);
        return 2;
    }
    search_tool_init();
    int used = 0;
    // The position is built directly in the search request. For "6 startpos e2e4" argc is 3 and
    // used becomes 1, so devtool_play gets the one word at argv + 2.
    devtool_board(&search_request.board, argc - 1, argv + 1, true, &used);
    if (!devtool_play(&search_request.board, argc - 1 - used, argv + 1 + used)) return 1;
    search_fixed_depth(depth);
    // "0000" is the UCI null move; it stays when the search leaves no best move, as it would with
    // no legal move on the board.
    char text[move_string_size] = "0000";
    const int move = best_lines[0][0].move;
    if (move != 0) move_to_string(move_code_t(move), text, sizeof text);
    std::printf("bestmove %s\n", text);
    return 0;
}

// Middlegames first, then endgames of every kind.
constexpr const char* bench_search_fens[] = {
    start_position_fen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/7p/1r5P/6P1/5PK1/R7 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 1",
    "8/3k4/8/8/3PK3/8/8/8 w - - 0 1",
    "8/8/3k4/8/8/3K4/3R4/8 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/8 b - - 3 54",
    "8/8/8/5N2/8/p7/8/2NK3k w - - 0 82",
};
constexpr int bench_search_depth = 10;

int run_bench_search(int, char**) {
    // The set-up runs before any clock is started, so it does not count towards the speed.
    search_tool_init();
    // The progress lines would drown the figures.
    send_capture_hook = [](const char*) {};
    uint64_t total = 0;
    double seconds = 0.0;
    for (const char* fen : bench_search_fens) {
        board_from_fen(&search_request.board, fen);
        // The measured time includes the clearing done in search_fixed_depth, but not the reading
        // of the FEN.
        const double start = my_wall_seconds();
        search_fixed_depth(bench_search_depth);
        seconds += my_wall_seconds() - start;
        // Taken right after each search, while the counter still belongs to this position.
        const uint64_t nodes = thread_state[0].nodes.get();
        total += nodes;
        char text[move_string_size] = "0000";
        if (best_lines[0][0].move != 0)
            move_to_string(move_code_t(best_lines[0][0].move), text, sizeof text);
        std::printf("%-80s %6s %12" PRIu64 "\n", fen, text, nodes);
    }
    // Without this the empty hook would go on swallowing the engine's output after the benchmark.
    send_capture_hook = nullptr;
    std::printf("depth %d, %zu positions\n", bench_search_depth, std::size(bench_search_fens));
    std::printf("nodes %" PRIu64 "\n", total);
    std::printf("seconds %.3f\n", seconds);
    std::printf("nodes/s %.0f\n", seconds > 0.0 ? double(total) / seconds : 0.0);
    return 0;
}

// The two commands join the table before main runs.
const devtool_registration search_commands[] = {
    {"search", run_search,
     "DEPTH FEN [MOVES...]: root search on one thread to the depth, fresh table"},
    {"bench search", run_bench_search, ": search speed over 20 fixed positions to a fixed depth"},
};

}  // namespace

// The bench positions, for the other benchmarks of the search.
const char* const* devtool_bench_search_fens(int* count) {
    *count = int(std::size(bench_search_fens));
    // The array has static storage, so the caller may keep the pointer and must not free it.
    return bench_search_fens;
}
