/*
 * Precomputes king distances by square difference, so that vector_distance is one lookup once
 * vector_init has run.
 */
#include "vector.h"

#include <algorithm>
#include <cstdlib>

int32_t vector_king_distance[delta_count];

void vector_init() {
    for (int32_t index = 0; index < delta_count; index++) vector_king_distance[index] = -1;
    // Entry 16 * r + c is the difference 16 * (r - 7) + (c - 7).
    for (int32_t r = 0; r < 15; r++) {
        // Difference 33 is r = 9, c = 8: distance 2.
        for (int32_t c = 0; c < 15; c++)
            vector_king_distance[16 * r + c] = std::max(std::abs(r - 7), std::abs(c - 7));
    }
}
