// Making and unmaking moves, every derived field kept exact.
#pragma once

#include <cstdint>

#include "board.h"
#include "move.h"

struct undo_record_t {
    uint8_t was_capture;
    int32_t taken_square;
    int32_t taken_piece;
    int32_t taken_slot;
    int32_t promoted_pawn_slot;
    int32_t side_to_move;
    int32_t castle_rights;
    int32_t ep_target;
    int32_t halfmove_clock;
    int32_t material_change_square;
    int32_t last_mover;
    int32_t pst_opening;
    int32_t pst_endgame;
    uint64_t position_key;
    uint64_t pawn_layout_key;
    uint64_t composition_key;
};

// Castling rights that survive a move from or to the square.
extern int32_t move_do_rights_keep[256];

void move_do_init();
void move_do(board_t* board, move_code_t move, undo_record_t* undo);
void move_undo(board_t* board, move_code_t move, const undo_record_t* undo);
void square_move(board_t* board, int from, int to, int piece, bool update);
