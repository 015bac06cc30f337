// The position record: square contents and every field derived from them.
// Flat and self-contained, so a copy is one block copy.
#pragma once

#include <cstdint>

#include "piece.h"
#include "square.h"

constexpr int32_t key_history_capacity = 4096;
// A long game's history is cut back to its last entries once it passes
// key_history_trim_at, which leaves room for the deepest search line.
constexpr int32_t key_history_trim_at = key_history_capacity - 1024;
constexpr int32_t key_history_keep = 128;
// Clocks above 100 all mean the same to the draw rules.
constexpr int32_t halfmove_clock_max = key_history_keep;

constexpr int32_t castle_white_king_side = 1;
constexpr int32_t castle_white_queen_side = 2;
constexpr int32_t castle_black_king_side = 4;
constexpr int32_t castle_black_queen_side = 8;

struct board_t {
    int32_t content[256];
    int32_t slot[256];
    int32_t piece_list[2][32];
    int32_t piece_list_len[2];
    int32_t pawn_list[2][16];
    int32_t pawn_list_len[2];
    int32_t men_count;
    int32_t kind_count[12];
    int32_t pawn_rank_bits[2][16];
    int32_t side_to_move;
    int32_t castle_rights;
    int32_t ep_target;
    int32_t halfmove_clock;
    int32_t key_history_len;
    int32_t material_change_square;
    int32_t last_mover;
    int32_t pst_opening;
    int32_t pst_endgame;
    uint64_t position_key;
    uint64_t pawn_layout_key;
    uint64_t composition_key;
    uint64_t key_history[key_history_capacity];
};

void board_copy(board_t* dst, const board_t* src);
void board_init_list(board_t* board);
// Recomputes every derived field from content and compares; for asserts and tests.
bool board_is_ok(const board_t* board);
// Keeps only the last key_history_keep entries once the history passes
// key_history_trim_at; call before each move of a long game.
void board_trim_history(board_t* board);
// True if the side to move is checkmated.
bool board_is_mate(const board_t* board);

inline int32_t board_king(const board_t* board, int32_t colour) {
    return board->piece_list[colour][0];
}
