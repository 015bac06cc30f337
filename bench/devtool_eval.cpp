// devtool commands of the evaluation: one position's score with its terms,
// and the speed of full evaluations with cold and with warm caches.
#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include "board.h"
#include "devtool.h"
#include "eval.h"
#include "fen.h"
#include "list.h"
#include "material.h"
#include "move_do.h"
#include "move_gen.h"
#include "pawn.h"
#include "util.h"

namespace {

// Both bounds go to each eval call here, so the printed score and the checksum do not depend on a
// search's window.
constexpr int full_alpha = -32767;
constexpr int full_beta = 32767;

int run_eval(int argc, char** argv) {
    if (argc < 1) return 2;
    devtool_eval_tables_init();
    // Static because board_t carries the whole key history and would be a large local.
    static board_t board;
    int used = 0;
    devtool_board(&board, argc, argv, true, &used);
    if (!devtool_play(&board, argc - used, argv + used)) return 1;

    material_summary_t material;
    pawn_summary_t pawns;
    // Both summaries must be filled before the terms below, which take them as input.
    material_get_info(&material, &board, 0);
    pawn_get_info(&pawns, &board, 0);
    std::printf("material %d %d phase %d scale %d %d\n", material.opening_score,
                material.endgame_score, material.game_phase, material.scale_factor[0],
                material.scale_factor[1]);
    std::printf("pawns %d %d\n", pawns.opening_score, pawns.endgame_score);
    std::printf("pst %d %d\n", board.pst_opening, board.pst_endgame);
    int opening = 0, endgame = 0;
    eval_pattern(&board, &opening, &endgame);
    std::printf("patterns %d %d\n", opening, endgame);
    // Zeroed again before each term, so that a line shows that term's own figures and not a
    // running sum.
    opening = endgame = 0;
    eval_passer(&board, &pawns, &opening, &endgame);
    std::printf("passers %d %d\n", opening, endgame);
    opening = endgame = 0;
    eval_piece(&board, &material, &pawns, &opening, &endgame);
    std::printf("pieces %d %d\n", opening, endgame);
    opening = endgame = 0;
    eval_king(&board, &material, &opening, &endgame);
    std::printf("king %d %d\n", opening, endgame);
    // eval_draw works on a copy, so the factors in the material summary stay as they were printed
    // above.
    int scale[2] = {material.scale_factor[0], material.scale_factor[1]};
    eval_draw(&board, &material, &pawns, scale);
    std::printf("draw scale %d %d\n", scale[0], scale[1]);
    // The last line comes from eval itself and is not added up from the lines above.
    std::printf("%d\n", eval(&board, full_alpha, full_beta, 0));
    return 0;
}

// Middlegames and endings, then the positions of a few fixed random games.
const char* const bench_eval_fens[] = {
    start_position_fen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n2n2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2kr3r/ppq2ppp/2n1bn2/2b1p3/4P3/2NB1N2/PPPQ1PPP/2KR3R w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/5pk1/6p1/3P4/1p6/1P3KP1/8/8 w - - 0 40",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30",
};
// 24 games of at most 80 plies give up to 1920 positions; with the 8 fixed ones that makes 1928 at
// most.
constexpr int bench_games = 24;
constexpr int bench_plies = 80;
constexpr int bench_cold_passes = 20;
constexpr int bench_warm_passes = 1000;

int run_bench_eval(int argc, char**) {
    if (argc != 0) return 2;
    devtool_eval_tables_init();
    std::vector<board_t>* positions = new std::vector<board_t>();
    // Room for the largest possible number of positions is taken at once, so push_back does not
    // have to move the large board records while the list grows.
    positions->reserve(sizeof(bench_eval_fens) / sizeof(bench_eval_fens[0]) +
                       bench_games * bench_plies);
    static board_t board;
    for (const char* fen : bench_eval_fens) {
        board_from_fen(&board, fen);
        positions->push_back(board);
    }
    // The standard fixes the output of mt19937 for a given seed, so the games repeat from run to
    // run as long as the move generator lists the moves in the same order.
    std::mt19937 random(20240601);
    for (int game = 0; game < bench_games; game++) {
        // Only the first five positions start games; the three endings after them are evaluated
        // just as they stand.
        board_from_fen(&board, bench_eval_fens[game % 5]);
        for (int ply = 0; ply < bench_plies; ply++) {
            move_list_t list;
            gen_legal_moves(&list, &board);
            // Mate or stalemate ends the game early. Without this test the remainder below would
            // divide by zero.
            if (list.count == 0) break;
            undo_record_t undo;
            move_do(&board, list.moves[random() % list.count], &undo);
            positions->push_back(board);
        }
    }
    const int64_t count = static_cast<int64_t>(positions->size());

    // Cold: both caches emptied before every pass, so each new material
    // signature and pawn layout is computed once per pass.
    int64_t checksum = 0;
    double cold_seconds = 0.0;
    for (int pass = 0; pass < bench_cold_passes; pass++) {
        // The caches are emptied before the clock starts, so clearing them is not part of the
        // measured time.
        material_clear(0);
        pawn_clear(0);
        const double start = my_wall_seconds();
        for (board_t& position : *positions) checksum += eval(&position, full_alpha, full_beta, 0);
        cold_seconds += my_wall_seconds() - start;
    }
    // The caches are not cleared here: the last cold pass has left them filled, and the warm
    // passes start from that.
    const double start = my_wall_seconds();
    for (int pass = 0; pass < bench_warm_passes; pass++) {
        for (board_t& position : *positions) checksum += eval(&position, full_alpha, full_beta, 0);
    }
    const double warm_seconds = my_wall_seconds() - start;

    // With the full 1928 positions this is 38560 cold and 1928000 warm evaluations.
    const int64_t cold_evals = count * bench_cold_passes, warm_evals = count * bench_warm_passes;
    std::printf("%" PRId64 " positions, checksum %" PRId64 "\n", count, checksum);
    std::printf("cold caches: %" PRId64 " evals, %.3f s, %.0f evals/s\n", cold_evals, cold_seconds,
                cold_seconds > 0.0 ? cold_evals / cold_seconds : 0.0);
    std::printf("warm caches: %" PRId64 " evals, %.3f s, %.0f evals/s\n", warm_evals, warm_seconds,
                warm_seconds > 0.0 ? warm_evals / warm_seconds : 0.0);
    delete positions;
    return 0;
}

const devtool_registration registrations[] = {
    {"eval", run_eval,
     "FEN [MOVES...]: the terms and (last line) the full-window score for the side to move"},
    {"bench eval", run_bench_eval, ": full evaluations per second, cold and warm caches"},
};

}  // namespace
