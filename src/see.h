// Static exchange evaluation: the material a move wins or loses when both
// sides then capture on its destination, least valuable man first.
#pragma once

#include <cstdint>

#include "board.h"

// Every man of a colour can attack one square and each is listed at most once,
// so a list of 16 never overflows.
constexpr int32_t attacker_list_capacity = 16;

// The attackers of the target square of one colour, by descending piece code;
// the last entry (the least valuable man) is taken first.
struct attacker_list_t {
    int32_t count;
    int32_t squares[attacker_list_capacity];
};

// The exchange value of move for the side whose man stands on its origin.
int see_move(int move, const board_t* board);
// What colour gains (at least 0) by starting to capture on to, where the man
// now standing is worth value_on_to; removes from the lists the men it uses.
int see_rec(attacker_list_t alists[2], const board_t* board, int colour, int to, int value_on_to);
// Adds to its colour's list the slider that a man leaving from unmasks toward to.
void alists_hidden(attacker_list_t alists[2], const board_t* board, int from, int to);
