#include "pawn.h"

int32_t rank_bit[16];
int32_t ranks_below[16];
int32_t ranks_upto[16];
int32_t ranks_above[16];
int32_t ranks_from[16];
int32_t ranks_ahead1[16];
int32_t ranks_ahead2[16];
int32_t ranks_ahead3[16];

int32_t lowest_rank_of[256];
int32_t highest_rank_of[256];
int32_t bits_set_count[256];
int32_t byte_mirror[256];

constexpr int32_t row_low = 4, row_high = 11;

static int32_t row_bit(int32_t row) {
    return (row >= row_low && row <= row_high) ? 1 << (row - row_low) : 0;
}

void pawn_init_bit() {
    for (int32_t row = 0; row < 16; row++) {
        rank_bit[row] = ranks_below[row] = ranks_upto[row] = ranks_above[row] = ranks_from[row] = 0;
        ranks_ahead1[row] = ranks_ahead2[row] = ranks_ahead3[row] = 0;
    }
    for (int32_t row = row_low; row <= row_high; row++) {
        rank_bit[row] = row_bit(row);
        for (int32_t other = row_low; other <= row_high; other++) {
            if (other < row) ranks_below[row] |= row_bit(other);
            if (other <= row) ranks_upto[row] |= row_bit(other);
            if (other > row) ranks_above[row] |= row_bit(other);
            if (other >= row) ranks_from[row] |= row_bit(other);
        }
        ranks_ahead1[row] = row_bit(row + 1);
        ranks_ahead2[row] = ranks_ahead1[row] | row_bit(row + 2);
        ranks_ahead3[row] = ranks_ahead2[row] | row_bit(row + 3);
    }
    for (int32_t bits = 0; bits < 256; bits++) {
        int32_t lowest = row_high, highest = row_low, count = 0, mirror = 0;
        for (int32_t index = 7; index >= 0; index--) {
            if (bits & (1 << index)) {
                lowest = row_low + index;
                count++;
                mirror |= 1 << (7 - index);
            }
        }
        for (int32_t index = 0; index < 8; index++) {
            if (bits & (1 << index)) highest = row_low + index;
        }
        lowest_rank_of[bits] = lowest;
        highest_rank_of[bits] = highest;
        bits_set_count[bits] = count;
        byte_mirror[bits] = mirror;
    }
}

// ===========================================================================
// Pawn structure and its per-thread cache
// ===========================================================================

#include <cstring>

#include "util.h"

int32_t passer_rank_weight[16];

const int32_t pawn_control_bonus[2][64] = {};

pawn_cache_t pawn_cache[max_threads];

void pawn_init() {}

void pawn_alloc() {
    for (int thread = 0; thread < max_threads; thread++) {
        pawn_cache_t* cache = &pawn_cache[thread];
        if (cache->entries == nullptr) {
            cache->entries = static_cast<pawn_summary_t*>(my_malloc(pawn_cache_entries * sizeof(pawn_summary_t)));
        }
        cache->entry_count = pawn_cache_entries;
        cache->index_mask = pawn_cache_entries - 1;
        pawn_clear(thread);
    }
}

void pawn_clear(int thread) {
    pawn_cache_t* cache = &pawn_cache[thread];
    if (cache->entries != nullptr) std::memset(cache->entries, 0, cache->entry_count * sizeof(pawn_summary_t));
    cache->filled = 0;
    cache->probe_count = cache->hit_count = cache->store_count = cache->overwrite_count = 0;
}

void pawn_comp_info(pawn_summary_t* out, const board_t* board) {
    (void)board;
    std::memset(out, 0, sizeof(*out));
}
