// What the per-thread pawn and material caches share: the probe, emptying and
// allocation. A summary record has the slot fields key_check, key_low and
// slot_filled; a cache record holds entries, entry_count, index_mask and the
// counters. Templates, so each cache's probe compiles as if written out for it.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "board.h"
#include "util.h"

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

// Empties every slot and the counters.
template <typename cache_t>
void summary_cache_clear(cache_t* cache) {
    if (cache->entries != nullptr)
        std::memset(cache->entries, 0, cache->entry_count * sizeof(*cache->entries));
    cache->filled = 0;
    cache->probe_count = cache->hit_count = cache->store_count = cache->overwrite_count = 0;
}

// Allocates the slots once; a later call keeps them and only empties them.
template <typename cache_t>
void summary_cache_alloc(cache_t* cache, uint32_t entry_count) {
    if (cache->entries == nullptr) {
        cache->entries =
            static_cast<decltype(cache->entries)>(my_malloc(entry_count * sizeof(*cache->entries)));
    }
    cache->entry_count = entry_count;
    cache->index_mask = entry_count - 1;
    summary_cache_clear(cache);
}
