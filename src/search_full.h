// The node searches: the root pass, the full-width alpha-beta node with its
// null move, pruning, reductions and extensions, and the quiescence search.
#pragma once

#include <cstdint>

#include "board.h"
#include "list.h"

// Node kinds.
constexpr int expect_pv = 0;
constexpr int expect_cut = 1;
constexpr int expect_all = -1;

constexpr int score_unset = -32767;  // a node's best score before any move
constexpr int ply_limit = 255;       // a node this far from the root returns the evaluation

// Root windows.
constexpr int aspiration_half_width = 20;

// Quiescence.
constexpr int qs_delta_margin = 50;

// Null move.
constexpr int null_move_r = 3;  // the null search runs at depth - null_move_r - 1
constexpr int verify_cut = 5;   // deeper null cutoffs are verified at depth - verify_cut

// Pruning.
constexpr int prune_rate_limit = 9830;  // history pruning threshold on quiet_rate
constexpr int futility_window_alpha = 32768;
constexpr int futility_window_beta = -32768;

// Checks at non-PV nodes and captures at PV nodes are extended when they lose
// at most this much.
constexpr int extension_see_limit = -100;

inline constexpr int futility_margin(int depth) {
    return depth < 2 ? 100 : 50 * depth + 200;
}

// One pass over the root moves with the aspiration window of the pass; files
// the thread's best line line_index. Returns the pass's best score.
int search_full_root(move_list_t* list, board_t* board, int depth, bool open_window, int thread);
int full_root(move_list_t* list, board_t* board, int alpha, int beta, int depth, bool open_window,
              int thread);

// Fail-soft node search; pv gets the node's line, 0-terminated (256 entries).
int full_search(board_t* board, int alpha, int beta, int depth, int ply, uint16_t* pv,
                int node_kind, bool capture_extended, int thread);

// The node searched without a null move, pruning or table (the null-move
// verification). *best_move is the last move that raised alpha, or 0.
int full_no_null(board_t* board, int alpha, int beta, int depth, int ply, uint16_t* pv,
                 int hash_move, int* best_move, int thread);

int full_quiescence(board_t* board, int alpha, int beta, int qdepth, int ply, uint16_t* pv,
                    int qs_check_floor, int thread);

// The depth of the child of move (depth or depth - 1); *child_capture_extended
// tells the child whether move took the capture extension.
int full_new_depth(int depth, int move, board_t* board, bool single_reply, bool pv_node,
                   bool capture_extended, bool* child_capture_extended);

// After a node's move loop: the killers and history_order learn the best move b
// (quiet only); on a cutoff (best >= beta) the cut counts learn b and the
// quiet moves played before it (played ends with b).
void full_cutoff_updates(const board_t* board, int b, int best, int beta, int depth, int ply,
                         const uint16_t* played, int played_count, int thread);

// Stores the moves of the variation in the table, deepest first.
void pv_fill(const uint16_t* pv, board_t* board);

// The move, not yet played, checks the opponent's king, directly or by
// discovery. Castling, promotions and en passant are played and taken back.
bool move_gives_check(int move, board_t* board);

// A pawn move whose pawn will have no pawn ahead on its file and no enemy
// pawn ahead on the neighbouring files.
bool move_is_passed_pawn(int move, const board_t* board);

// Not a capture, promotion or en passant, in the position before the move.
inline bool move_is_quiet(int move, const board_t* board) {
    return (move & 0x8000) == 0 && board->content[square_by_sq64[move & 63]] == 0;
}

// The draw rules a node applies before its table probe: the fifty-move rule
// (a mate on the hundredth half-move stands) and a repetition of a key of
// the last halfmove_clock plies.
bool search_is_draw_by_rule(const board_t* board);
