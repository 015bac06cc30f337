// Material values of the men, by piece code.
#pragma once

#include <cstdint>

constexpr int32_t value_pawn = 100;
constexpr int32_t value_knight = 325;
constexpr int32_t value_bishop = 325;
constexpr int32_t value_rook = 500;
constexpr int32_t value_queen = 1000;
constexpr int32_t value_king = 10000;

// -1 for values that are no piece code; 0 for empty and off-board cells.
extern int32_t piece_value[256];

void value_init();
