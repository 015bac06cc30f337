// Piece-square tables: a value per kind, square and phase, black entries negated.
#pragma once

#include <cassert>
#include <cstdint>

constexpr int32_t phase_opening = 0;
constexpr int32_t phase_endgame = 1;

// By kind12, sq64, phase.
extern int16_t piece_square_table[12][64][2];

void pst_init();

inline int32_t pst_value(int32_t kind12, int32_t sq64, int32_t phase) {
    assert(kind12 >= 0 && kind12 < 12 && sq64 >= 0 && sq64 < 64 && (phase == 0 || phase == 1));
    return piece_square_table[kind12][sq64][phase];
}
