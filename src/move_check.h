// Quiet moves that give check, direct or discovered.
#pragma once

#include "board.h"
#include "list.h"

// Clears the list; the quiet checks of pieces and pawns, then checking castlings.
void gen_quiet_checks(move_list_t* list, board_t* board);
// Appends the quiet direct and discovered checks, without castling.
void add_quiet_checks(move_list_t* list, const board_t* board);
// Plays the move, appends it if it checks the opponent's king, takes it back.
void add_check(move_list_t* list, int move, board_t* board);
