// King distance by square difference.
#pragma once

#include <cassert>
#include <cstdint>

#include "square.h"

// By difference + delta_offset; -1 for the differences no two board squares have.
extern int32_t vector_king_distance[delta_count];

void vector_init();

inline int32_t vector_distance(int32_t square_1, int32_t square_2) {
    assert(square_is_ok(square_1) && square_is_ok(square_2));
    return vector_king_distance[square_1 - square_2 + delta_offset];
}
