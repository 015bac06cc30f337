// Reading a position from FEN text.
#pragma once

#include "board.h"

inline constexpr char start_position_fen[] =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Any error ends the process with "board_from_fen(): bad FEN (pos=N)".
void board_from_fen(board_t* board, const char* fen);
