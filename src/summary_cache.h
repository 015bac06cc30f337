// The probe that the per-thread pawn and material caches share. A summary
// record starts with the slot fields key_check, key_low and slot_filled; a
// cache record holds entries, index_mask and the counters. A template, so
// each cache's probe compiles as if written out for it.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"

// The cached summary of key in cache; comp_info computes and stores it on a
// miss. The slot is chosen by the low half of the key and confirmed by both
// halves. Never allocates.
template <auto comp_info, typename summary_t, typename cache_t>
inline void summary_cache_get(summary_t* out, cache_t* cache, uint64_t key, const board_t* board) {
    assert(cache->entries != nullptr);
    const uint32_t high = static_cast<uint32_t>(key >> 32);
    const uint32_t low = static_cast<uint32_t>(key);
    summary_t* slot = &cache->entries[low & cache->index_mask];
    cache->probe_count++;
    if (slot->slot_filled != 0 && slot->key_check == high && slot->key_low == low) {
        cache->hit_count++;
        *out = *slot;
        return;
    }
    comp_info(out, board);
    cache->store_count++;
    if (slot->slot_filled != 0) {
        cache->overwrite_count++;
    } else {
        cache->filled++;
    }
    out->key_check = high;
    out->key_low = low;
    out->slot_filled = 1;
    *slot = *out;
}
