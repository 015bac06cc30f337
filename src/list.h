// Move lists with an order score per move.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"
#include "move.h"

constexpr int32_t move_list_capacity = 256;

struct move_list_t {
    int32_t count;
    uint16_t moves[move_list_capacity];
    int16_t scores[move_list_capacity];
};

// Stable, highest score first; needs one free slot for its sentinel.
void list_sort(move_list_t* list);
// Keeps, in order, the entries for which test(move, board) == keep.
void list_filter(move_list_t* list, board_t* board, bool (*test)(int move, board_t* board), bool keep);

inline void list_clear(move_list_t* list) { list->count = 0; }
inline void list_add(move_list_t* list, int32_t move) {
    assert(list->count >= 0 && list->count < move_list_capacity);
    list->moves[list->count++] = static_cast<uint16_t>(move);
}
