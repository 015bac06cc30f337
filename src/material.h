// Material summary: scores, game phase, ending code, rule flags and scale
// factors from the ten piece counts, kept in a small per-thread cache under
// the board's composition key.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"
#include "search.h"
#include "summary_cache.h"

// Scale factor that leaves a score unchanged; scores are scaled in sixteenths.
constexpr int32_t scale_one = 16;
// Phase of a board with no pieces; the phase blend divides by it.
constexpr int32_t game_phase_max = 256;

// ending_code: each side's men exactly as named (kings not named), white first.
constexpr int32_t ending_none = 0;
constexpr int32_t ending_kk = 1;
constexpr int32_t ending_kbk = 2;
constexpr int32_t ending_kkb = 3;
constexpr int32_t ending_knk = 4;
constexpr int32_t ending_kkn = 5;
constexpr int32_t ending_kpk = 6;
constexpr int32_t ending_kkp = 7;
constexpr int32_t ending_kqkq = 8;
constexpr int32_t ending_kqkp = 9;
constexpr int32_t ending_kpkq = 10;
constexpr int32_t ending_krkr = 11;
constexpr int32_t ending_krkp = 12;
constexpr int32_t ending_kpkr = 13;
constexpr int32_t ending_kbkb = 14;
constexpr int32_t ending_kbkp = 15;
constexpr int32_t ending_kpkb = 16;
constexpr int32_t ending_kbpk = 17;
constexpr int32_t ending_kkbp = 18;
constexpr int32_t ending_knkn = 19;
constexpr int32_t ending_knkp = 20;
constexpr int32_t ending_kpkn = 21;
constexpr int32_t ending_knpk = 22;
constexpr int32_t ending_kknp = 23;
constexpr int32_t ending_krpkr = 24;
constexpr int32_t ending_krkrp = 25;
constexpr int32_t ending_kbpkb = 26;
constexpr int32_t ending_kbkbp = 27;

// ending_flags bits.
constexpr uint8_t ending_try_recog = 1;
constexpr uint8_t ending_opposite_bishops = 2;

// side_flags bits.
constexpr uint8_t side_bishops_pawns = 1;
constexpr uint8_t side_single_bishop = 2;
constexpr uint8_t side_knight_pawn = 4;
constexpr uint8_t side_king_safety = 8;

struct material_summary_t {
    // In a cache slot: the key whose summary the slot holds, high and low
    // halves, and the mark of a slot that was ever stored (a key may be 0).
    uint32_t key_check;
    uint32_t key_low;
    uint8_t slot_filled;
    uint8_t ending_code;
    uint8_t ending_flags;
    uint8_t side_flags[2];
    uint8_t scale_factor[2];
    int16_t game_phase;
    int16_t opening_score;
    int16_t endgame_score;
};

using material_cache_t = summary_cache_t<material_summary_t>;

constexpr uint32_t material_cache_entries = 256;

// One cache for every thread number that can ever search, so a later rise of
// the thread count never meets a missing cache.
extern material_cache_t material_cache[max_threads];

void material_init();
// Allocates every thread's cache once; a second call only clears them.
void material_alloc();
void material_clear(int thread);
// Fills every field of out but the three slot fields.
void material_comp_info(material_summary_t* out, const board_t* board);

// The thread's cached summary of the board's material; computes and stores it
// on a miss. Never allocates.
inline void material_get_info(material_summary_t* out, const board_t* board, int thread) {
    assert(thread >= 0 && thread < max_threads);
    summary_cache_get<material_comp_info>(out, &material_cache[thread], board->composition_key,
                                          board);
}
