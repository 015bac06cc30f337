// Move generation: all pseudo-legal moves and their subsets, and the legal moves.
// The order in which moves are appended is behaviour: the search's stable sort
// keeps it among moves of equal score.
#pragma once

#include "board.h"
#include "list.h"

// Clears the list, then all pseudo-legal moves (en passant and castling
// included); for a side not in check.
void gen_moves(move_list_t* list, const board_t* board);
// Appends the moves of pieces and pawns, without en passant and castling.
void add_moves(move_list_t* list, const board_t* board);
// Appends the castlings whose squares are free and whose crossed square is
// not attacked; for a side not in check.
void add_castle_moves(move_list_t* list, const board_t* board);
// Appends the moves that capture nothing and do not promote (no castling).
void add_quiet_moves(move_list_t* list, const board_t* board);
// Appends every capture but en passant, and every promotion.
void add_captures(move_list_t* list, const board_t* board);
// Appends the en-passant captures, the pawn on the higher file first.
void add_en_passant_captures(move_list_t* list, const board_t* board);

// Clears the list, then the legal moves of the side to move.
void gen_legal_moves(move_list_t* list, board_t* board);
