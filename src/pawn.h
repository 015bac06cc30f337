// Rank bit tables for pawn questions: rows below, above or ahead of a row,
// lowest and highest set rank, bit counts and the colour mirror.
#pragma once

#include <cstdint>

// By (relative) row; rows 0..3 and 12..15 hold 0.
extern int32_t rank_bit[16];
extern int32_t ranks_below[16];
extern int32_t ranks_upto[16];
extern int32_t ranks_above[16];
extern int32_t ranks_from[16];
extern int32_t ranks_ahead1[16];
extern int32_t ranks_ahead2[16];
extern int32_t ranks_ahead3[16];

// By a bit set of ranks (or files).
extern int32_t lowest_rank_of[256];
extern int32_t highest_rank_of[256];
extern int32_t bits_set_count[256];
extern int32_t byte_mirror[256];

void pawn_init_bit();
