// Legality of pseudo-legal moves, and moves from UCI text.
#pragma once

#include "board.h"
#include "move.h"

// True if the pseudo-legal move leaves the mover's king unattacked. Assumes the
// side is not in check, or that the move comes from the evasion generator.
// The board is changed only while an en-passant capture is tried.
bool pseudo_is_legal(int move, board_t* board);

// The legal move that the UCI text names ("e2e4", "e1g1" for castling,
// "e7e8q"), or no_move when the text names none. The board is unchanged.
move_code_t move_from_uci(board_t* board, const char* text);
