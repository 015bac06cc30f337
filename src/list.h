// Move lists with an order score per move.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"
#include "move.h"

constexpr int32_t move_list_capacity = 256;
// Lists stop growing here, whatever a set-up position holds: the last score
// slot stays free for list_sort's sentinel.
constexpr int32_t move_list_limit = move_list_capacity - 1;

struct move_list_t {
    int32_t count;
    uint16_t moves[move_list_capacity];
    int16_t scores[move_list_capacity];
};

// Stable, highest score first; needs one free slot for its sentinel.
void list_sort(move_list_t* list);
// Keeps, in order, the entries for which test(move, board) == keep.
void list_filter(move_list_t* list, board_t* board, bool (*test)(int move, board_t* board),
                 bool keep);

inline void list_clear(move_list_t* list) {
    list->count = 0;
}
// A full list stays full: the write lands in moves[move_list_limit], which exists.
inline void list_add(move_list_t* list, int32_t move) {
    const int32_t count = list->count;
    assert(count >= 0 && count <= move_list_limit);
    list->moves[count] = static_cast<uint16_t>(move);
    list->count = count + (count < move_list_limit);
}
