// Rank bit tables for pawn questions: rows below, above or ahead of a row,
// lowest and highest set rank, bit counts and the colour mirror.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"
#include "search.h"
#include "summary_cache.h"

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

// ===========================================================================
// Pawn structure and its per-thread cache
// ===========================================================================

// pawn_flags bits.
constexpr uint8_t pawn_on_second_rank = 1;

// Weight of a passed or candidate pawn by relative row: 26, 77, 154, 256 on
// rows 7..10, 0 elsewhere.
extern int32_t passer_rank_weight[16];
// By colour and sq64 of a square one of the colour's pawns attacks.
extern const int32_t pawn_control_bonus[2][64];

struct pawn_summary_t {
    // In a cache slot: the key whose summary the slot holds, high and low
    // halves, and the mark of a slot that was ever stored (a board without
    // pawns has key 0).
    uint32_t key_check;
    uint32_t key_low;
    uint8_t slot_filled;
    int16_t opening_score;
    int16_t endgame_score;
    uint8_t pawn_flags[2];
    uint8_t passer_files[2];
    // (relative row of the front pawn) * 16 + file column when all the
    // colour's pawns stand on one file, nothing stops the rearmost from the
    // side, else 0.
    uint8_t lone_file_pawn[2];
};

using pawn_cache_t = summary_cache_t<pawn_summary_t>;

constexpr uint32_t pawn_cache_entries = 16384;

// One cache for every thread number that can ever search.
extern pawn_cache_t pawn_cache[max_threads];

void pawn_init();
// Allocates every thread's cache once; a second call only clears them.
void pawn_alloc();
void pawn_clear(int thread);
// Fills every field of out but the three slot fields.
void pawn_comp_info(pawn_summary_t* out, const board_t* board);

// The thread's cached summary of the board's pawns; computes and stores it on
// a miss. Never allocates.
inline void pawn_get_info(pawn_summary_t* out, const board_t* board, int thread) {
    assert(thread >= 0 && thread < max_threads);
    summary_cache_get<pawn_comp_info>(out, &pawn_cache[thread], board->pawn_layout_key, board);
}
