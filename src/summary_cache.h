// What the per-thread pawn and material caches share: the cache record, the
// probe, emptying and allocation. A summary record has the slot fields
// key_check, key_low and slot_filled. Templates, so each cache's probe
// compiles as if written out for it.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "board.h"
#include "util.h"

// One thread's cache: entry_count slots, a power of two, and its statistics.
template <typename summary_t>
struct summary_cache_t {
    summary_t* entries;
    uint32_t entry_count;
    uint32_t index_mask;
    uint32_t filled;
    uint64_t probe_count;
    uint64_t hit_count;
    uint64_t store_count;
    uint64_t overwrite_count;
};

// The cached summary of key in cache; comp_info computes and stores it on a
// miss. The slot is chosen by the low half of the key and confirmed by both
// halves. Never allocates.
template <auto comp_info, typename summary_t>
inline void summary_cache_get(summary_t* out, summary_cache_t<summary_t>* cache, uint64_t key,
                              const board_t* board) {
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
template <typename summary_t>
void summary_cache_clear(summary_cache_t<summary_t>* cache) {
    if (cache->entries != nullptr)
        std::memset(cache->entries, 0, cache->entry_count * sizeof(summary_t));
    cache->filled = 0;
    cache->probe_count = cache->hit_count = cache->store_count = cache->overwrite_count = 0;
}

// Allocates the slots once; a later call keeps them and only empties them.
template <typename summary_t>
void summary_cache_alloc(summary_cache_t<summary_t>* cache, uint32_t entry_count) {
    if (cache->entries == nullptr)
        cache->entries = static_cast<summary_t*>(my_malloc(entry_count * sizeof(summary_t)));
    cache->entry_count = entry_count;
    cache->index_mask = entry_count - 1;
    summary_cache_clear(cache);
}
